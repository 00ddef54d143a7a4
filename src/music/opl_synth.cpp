// The emulated FM chip for the hosts: the Nuked OPL3 emulator (our build of
// AdPlug's copy, src/music/nuked_opl2.c) run as an OPL2 at 49,716 Hz, its
// stereo output (the same on both sides for OPL2 registers, up to the
// emulator's one-sample skew) folded to mono.
//
// AdPlug's own CNemuopl would do the same through the library, but generates
// the OPL3's second half of 18 operators as well, which an OPL2 never uses:
// that doubles the cost of the show's sound for no difference in it.
#include "music/opl_synth.h"

#include "music/nuked_opl2.h"

struct OplSynth::Chip {
  opl3_chip opl;
};

OplSynth::OplSynth() : chip_(std::make_unique<Chip>()) { reset(); }

OplSynth::~OplSynth() = default;

void OplSynth::reset() { OPL2Core_Reset(&chip_->opl, kRate); }

void OplSynth::write(std::uint8_t reg, std::uint8_t value) { OPL2Core_WriteRegBuffered(&chip_->opl, reg, value); }

void OplSynth::render(std::int16_t* out, int n) {
  if (n > 0) OPL2Core_GenerateMonoStream(&chip_->opl, out, static_cast<Bit32u>(n));
}
