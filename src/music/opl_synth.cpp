// The emulated FM chip for the hosts: AdPlug's Nuked OPL3 emulator run as an
// OPL2 at 49,716 Hz, its stereo output folded to mono and passed through the
// card's DC-blocking output coupling.
#include "music/opl_synth.h"

#include <adplug/nemuopl.h>

#include <algorithm>

namespace {

// High-pass pole: a corner near 4 Hz at 49,716 Hz, a time constant of 40 ms.
constexpr float kCouplingPole = 0.9995f;
// Stereo frames rendered per emulator call.
constexpr int kChunkFrames = 512;

}  // namespace

OplSynth::OplSynth() : opl_(std::make_unique<CNemuopl>(kRate)) { reset(); }

OplSynth::~OplSynth() = default;

void OplSynth::reset() {
  opl_->init();
  last_in_ = 0;
  last_out_ = 0;
}

void OplSynth::write(std::uint8_t reg, std::uint8_t value) { opl_->write(reg, value); }

void OplSynth::render(std::int16_t* out, int n) {
  short stereo[2 * kChunkFrames];
  while (n > 0) {
    int frames = std::min(n, kChunkFrames);
    opl_->update(stereo, frames);
    for (int i = 0; i < frames; ++i) {
      float in = (static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1])) * 0.5f;
      last_out_ = in - last_in_ + kCouplingPole * last_out_;
      last_in_ = in;
      float s = std::clamp(last_out_, -32768.0f, 32767.0f);
      *out++ = static_cast<std::int16_t>(s);
    }
    n -= frames;
  }
}
