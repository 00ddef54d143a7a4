// The DAC operations and the fades, checked on the emulated VGA: the values
// every fade step shows and entry 0 kept.
#include "gfx/palette.h"

#include <gtest/gtest.h>

#include "gfx_fixture.h"
#include "platform/machine_time.h"
#include "platform/ports.h"

namespace gfx_test {
namespace {

using PaletteTest = GfxTest;

// The value expected at each of the 32 steps, in the order the fade runs.
using Steps = std::array<int, 32>;

struct FadeCase {
  std::uint8_t component;
  Steps in;
  Steps out;
};

Steps steps(int (*value_at_step)(int step)) {
  Steps s{};
  for (int k = 0; k < 32; ++k) s[k] = value_at_step(k + 1);
  return s;
}

// Step k of fade in has factor k, of fade out factor 32 - k.
const FadeCase kFadeCases[] = {
    // 63: 1, 3, 5, ..., 61, 63 in; 61, 59, ..., 3, 1, 0 out.
    {63, steps([](int k) { return 2 * k - 1; }), steps([](int k) { return k == 32 ? 0 : 2 * (32 - k) - 1; })},
    // 32: 1, 2, ..., 32 in; 31, 30, ..., 0 out.
    {32, steps([](int k) { return k; }), steps([](int k) { return 32 - k; })},
    // 2: 0 for steps 1-15, 1 for 16-31, 2 at 32; out 1 down to factor 16, then 0.
    // clang-format off
    {2, steps([](int k) { return k < 16 ? 0 : k < 32 ? 1 : 2; }), steps([](int k) { return 32 - k >= 16 ? 1 : 0; })},
    // clang-format on
    // 1: 0 until the last step of fade in; 0 throughout fade out.
    {1, steps([](int k) { return k == 32 ? 1 : 0; }), steps([](int) { return 0; })},
};

TEST_F(PaletteTest, EachFadeStepShowsTheScaledComponentAndNeverTouchesEntryZero) {
  for (const FadeCase& c : kFadeCases) {
    SCOPED_TRACE(int(c.component));
    Palette target{};
    target.rgb[0] = target.rgb[1] = target.rgb[2] = 40;  // entry 0 of the target is never sent
    for (int e = 1; e < 256; ++e) {
      target.rgb[3 * e] = c.component;  // red
      target.rgb[3 * e + 1] = 63;       // green
      target.rgb[3 * e + 2] = 0;        // blue
    }
    FadeEntryCount = 255;
    set_dac_entry(0, 7, 8, 9);
    // Away from the retrace at time 0, so that only the fades' own retraces are seen.
    machine.advance_to(machine.now + pc::retrace_start(1) / 2);
    host.shown.clear();
    // No delay: each step is then shown at exactly one retrace.
    fade_in(target, 0);
    fade_out(target, 0);
    ASSERT_EQ(host.shown.size(), 64u);
    for (int k = 0; k < 32; ++k) {
      const auto& in = host.shown[k].dac;
      const auto& out = host.shown[32 + k].dac;
      EXPECT_EQ(in[3 * 1], c.in[k]) << "fade in step " << k + 1;
      EXPECT_EQ(in[3 * 255], c.in[k]) << "fade in step " << k + 1;
      EXPECT_EQ(out[3 * 200], c.out[k]) << "fade out step " << k + 1;
      EXPECT_EQ((std::array<int, 3>{in[0], in[1], in[2]}), (std::array<int, 3>{7, 8, 9}));
      EXPECT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), (std::array<int, 3>{7, 8, 9}));
    }
  }
}

TEST_F(PaletteTest, FadeIgnoresWhatTheDacHeldBefore) {
  Palette target{};
  target.rgb[3 * 9] = 50;
  FadeEntryCount = 255;
  set_dac_entry(9, 63, 63, 63);
  fade_in(target, 0);
  EXPECT_EQ(host.shown.front().dac[3 * 9], 50 / 32);
  EXPECT_EQ(host.shown.front().dac[3 * 9 + 1], 0);
}

TEST_F(PaletteTest, FadeWaitsItsDelayAndARetraceAtEveryStepEvenWithNoEntries) {
  Palette target{};
  target.rgb[3 * 4] = 63;
  set_dac_entry(4, 11, 12, 13);
  FadeEntryCount = 0;
  pc::MachineTime start = machine.now;
  fade_in(target, 50);
  pc::MachineTime elapsed = machine.now - start;
  const pc::MachineTime period = pc::retrace_start(1);
  EXPECT_GT(elapsed, 32 * 50 * pc::kNanosPerMilli);
  EXPECT_LE(elapsed, 32 * (50 * pc::kNanosPerMilli + period));
  // It returns at the start of a retrace.
  EXPECT_EQ(machine.now, pc::retrace_start(pc::retrace_at_or_before(machine.now)));
  EXPECT_EQ(machine.vga.dac[3 * 4], 11);
  EXPECT_EQ(machine.vga.dac[3 * 4 + 2], 13);
}

TEST_F(PaletteTest, SetFadeEntriesStopsAtFadeEntryCount) {
  Palette p{};
  for (int k = 0; k < 768; ++k) p.rgb[k] = 33;
  FadeEntryCount = 10;
  set_fade_entries(p);
  EXPECT_EQ(machine.vga.dac[0], 0);
  EXPECT_EQ(machine.vga.dac[3 * 1], 33);
  EXPECT_EQ(machine.vga.dac[3 * 10 + 2], 33);
  EXPECT_EQ(machine.vga.dac[3 * 11], 0);
}

TEST_F(PaletteTest, ReadPaletteThenSetFadeEntriesLeavesTheDacAsItWas) {
  for (int k = 0; k < 768; ++k) machine.vga.dac[k] = static_cast<std::uint8_t>((k * 7) % 64);
  const auto before = machine.vga.dac;
  Palette p{};
  p.rgb[0] = 1;
  p.rgb[1] = 2;
  p.rgb[2] = 3;
  read_palette(p);
  EXPECT_EQ(p.rgb[0], 1);  // entry 0 of the palette is left as it was
  EXPECT_EQ(p.rgb[2], 3);
  EXPECT_EQ(p.rgb[3 * 77 + 1], before[3 * 77 + 1]);
  FadeEntryCount = 255;
  set_fade_entries(p);
  EXPECT_EQ(machine.vga.dac, before);
}

TEST_F(PaletteTest, EntryOperationsWriteTheirOwnIndexFirst) {
  // Leave both DAC indexes in the middle of some other entry.
  pc::port_write(0x3C8, 200);
  pc::port_write(0x3C9, 1);
  pc::port_write(0x3C7, 100);
  (void)pc::port_read(0x3C9);
  set_dac_entry(5, 10, 20, 30);
  EXPECT_EQ(machine.vga.dac[15], 10);
  EXPECT_EQ(machine.vga.dac[16], 20);
  EXPECT_EQ(machine.vga.dac[17], 30);
  std::uint8_t r = 0, g = 0, b = 0;
  read_dac_entry(5, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{10, 20, 30}));
}

TEST_F(PaletteTest, SetPaletteLoadsAllEntriesIncludingZero) {
  Palette p{};
  for (int k = 0; k < 768; ++k) p.rgb[k] = static_cast<std::uint8_t>(63 - k % 64);
  set_palette(p);
  for (int k = 0; k < 768; ++k) ASSERT_EQ(machine.vga.dac[k], p.rgb[k]) << k;
}

}  // namespace
}  // namespace gfx_test
