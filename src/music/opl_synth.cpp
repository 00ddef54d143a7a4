// The emulated FM chip for the hosts: AdPlug's Nuked OPL3 emulator run as an
// OPL2 at 49,716 Hz, its stereo output (the same on both sides for OPL2
// registers) folded to mono.
#include "music/opl_synth.h"

#include <adplug/nemuopl.h>

#include <algorithm>

namespace {

// Stereo frames rendered per emulator call.
constexpr int kChunkFrames = 512;

}  // namespace

OplSynth::OplSynth() : opl_(std::make_unique<CNemuopl>(kRate)) { reset(); }

OplSynth::~OplSynth() = default;

void OplSynth::reset() { opl_->init(); }

void OplSynth::write(std::uint8_t reg, std::uint8_t value) { opl_->write(reg, value); }

void OplSynth::render(std::int16_t* out, int n) {
  short stereo[2 * kChunkFrames];
  while (n > 0) {
    int frames = std::min(n, kChunkFrames);
    opl_->update(stereo, frames);
    for (int i = 0; i < frames; ++i) {
      *out++ = static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    }
    n -= frames;
  }
}
