// The hosts' FM synth on its own: silence from reset, a keyed note at its
// pitch in mono, the same sound whatever the render sizes, and silence once
// all notes are off.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "music/opl_synth.h"

namespace {

// Channel 0 as a plain sine voice on the carrier, sustained, key on at
// frequency number fnum in block `block`.
void key_on_sine(OplSynth& synth, int fnum, int block) {
  synth.write(0x20, 0x21);  // modulator: sustained, multiplier 1
  synth.write(0x23, 0x21);  // carrier: sustained, multiplier 1
  synth.write(0x40, 0x3F);  // modulator silent: no frequency modulation
  synth.write(0x43, 0x00);  // carrier loudest
  synth.write(0x60, 0xF0);
  synth.write(0x63, 0xF0);  // instant attack, no decay
  synth.write(0x80, 0x0F);
  synth.write(0x83, 0x0F);
  synth.write(0xC0, 0x00);
  synth.write(0xA0, static_cast<std::uint8_t>(fnum & 0xFF));
  synth.write(0xB0, static_cast<std::uint8_t>(0x20 | (block << 2) | (fnum >> 8)));
}

std::vector<std::int16_t> render(OplSynth& synth, int n) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(n));
  synth.render(out.data(), n);
  return out;
}

int peak(const std::vector<std::int16_t>& s) {
  int p = 0;
  for (std::int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

TEST(OplSynthTest, AFreshChipIsSilent) {
  OplSynth synth;
  EXPECT_EQ(peak(render(synth, 4096)), 0);
}

TEST(OplSynthTest, AKeyedNoteSoundsAtItsPitchInMono) {
  // Frequency number 577 in block 4: 577 x 49,716 / 2^16 = 437.7 Hz.
  OplSynth synth;
  key_on_sine(synth, 577, 4);
  render(synth, OplSynth::kRate / 10);  // the attack
  std::vector<std::int16_t> second = render(synth, OplSynth::kRate);
  int rising = 0;
  for (std::size_t i = 1; i < second.size(); ++i) {
    if (second[i - 1] < 0 && second[i] >= 0) ++rising;
  }
  EXPECT_NEAR(rising, 577.0 * OplSynth::kRate / 65536.0, 2.0);
  EXPECT_GT(peak(second), 2000);
}

TEST(OplSynthTest, RenderSizesDoNotChangeTheSound) {
  OplSynth whole;
  OplSynth pieces;
  key_on_sine(whole, 400, 5);
  key_on_sine(pieces, 400, 5);
  const int total = 5000;
  std::vector<std::int16_t> a = render(whole, total);
  std::vector<std::int16_t> b;
  for (int n : {1, 511, 512, 513, 1024, 2439}) {
    std::vector<std::int16_t> part = render(pieces, n);
    b.insert(b.end(), part.begin(), part.end());
  }
  ASSERT_EQ(b.size(), a.size());
  EXPECT_EQ(a, b);
}

TEST(OplSynthTest, AllNotesOffLeavesSilence) {
  OplSynth synth;
  key_on_sine(synth, 577, 4);
  render(synth, OplSynth::kRate / 2);
  // What the player's stop writes: 0 to registers 20h-DFh.
  for (int r = 0x20; r <= 0xDF; ++r) synth.write(static_cast<std::uint8_t>(r), 0);
  render(synth, OplSynth::kRate / 5);
  EXPECT_LE(peak(render(synth, OplSynth::kRate / 2)), 1);
}

TEST(OplSynthTest, ResetSilencesASoundingChip) {
  OplSynth synth;
  key_on_sine(synth, 577, 4);
  ASSERT_GT(peak(render(synth, OplSynth::kRate / 10)), 2000);
  synth.reset();
  render(synth, OplSynth::kRate / 5);
  EXPECT_LE(peak(render(synth, OplSynth::kRate / 2)), 1);
}

}  // namespace
