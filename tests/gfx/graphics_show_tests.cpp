// The whole graphics show on virtual time: a host types a key at a chosen
// machine time and keeps every retrace it is shown, and the tests read the
// fades, the frames and the key back from that record.
#include "gfx/graphics_show.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "assets/assets.h"
#include "gfx_fixture.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace gfx_test {
namespace {

// The test host, keeping every retrace's time, DAC and pixels.
class ShowHost : public ScriptedHost {
 public:
  struct Retrace {
    pc::MachineTime t;
    std::array<std::uint8_t, 768> dac;
    std::unique_ptr<std::array<std::uint8_t, 64000>> pixels;
  };
  std::vector<Retrace> shown;

  // Types 'a', 'b', ... in turn, one at each time (ascending).
  void type_letters_at(std::initializer_list<pc::MachineTime> times) {
    for (pc::MachineTime t : times) key_at(t, static_cast<std::uint8_t>('a' + letters_++), 0x1E);
  }
  void present(const pc::DisplayState& d) override {
    auto px = std::make_unique<std::array<std::uint8_t, 64000>>(d.pixels);
    shown.push_back({now(), d.dac, std::move(px)});
  }

 private:
  int letters_ = 0;
};

class GraphicsShowTest : public ::testing::Test {
 protected:
  GraphicsShowTest() : machine(host), scope(machine), guarded_frame(kGuardByte) {
    // As the start-up leaves it: mode 13h with the picture's palette.
    pc::bios_set_video_mode(0x13);
    Palette picture_palette;
    std::memcpy(picture_palette.rgb, &Picture[kPicturePaletteOffset], 768);
    set_palette(picture_palette);
  }

  const std::uint8_t* picture_pixels() const { return &Picture[kPicturePixelsOffset]; }
  bool shows_picture_only(const ShowHost::Retrace& r) const {
    return std::memcmp(r.pixels->data(), picture_pixels(), kFrameSize) == 0;
  }
  bool guards_intact() const { return guarded_frame.intact(); }
  // The retraces from the first one that shows a composed frame on.
  std::size_t first_frame_index() const {
    for (std::size_t i = 0; i < host.shown.size(); ++i) {
      if (!shows_picture_only(host.shown[i])) return i;
    }
    return host.shown.size();
  }

  ProgramStart program_start;
  ShowHost host;
  pc::Machine machine;
  pc::MachineScope scope;
  GuardedFrame guarded_frame;
};

TEST_F(GraphicsShowTest, KeyDuringTheFadeInGivesExactlyOneFrameThenTheFadeOut) {
  host.type_letters_at({pc::from_seconds(0.4)});
  graphics_show();

  // One pass: the dots are still where line 1's layout put them, and the
  // only random draw was the layout's colour.
  EXPECT_EQ(DotField.LineNumber, 1);
  EXPECT_EQ(pc::random_seed(), 1u);
  const DotFieldState after_show = DotField;
  DotField = DotFieldState{};
  lay_out_line(AdLines[0]);
  EXPECT_EQ(0, std::memcmp(after_show.Pos, DotField.Pos, sizeof DotField.Pos));

  // 32 fade-in steps show the picture alone; then the one frame; then the fade out.
  const std::size_t first = first_frame_index();
  ASSERT_LT(first, host.shown.size());
  EXPECT_GE(first, 32u);
  const auto& frame = host.shown[first];
  for (int k = 3 * 2; k < 768; ++k) ASSERT_EQ(frame.dac[k], Picture[kPicturePaletteOffset + k]) << k;
  // The retrace after the frame shows the first fade-out step, 31/32 of the palette.
  const auto& step = host.shown[first + 1].dac;
  for (int k = 3; k < 768; ++k) {
    ASSERT_EQ(step[k], Picture[kPicturePaletteOffset + k] * 31 / 32) << k;
  }
  EXPECT_EQ(std::memcmp(host.shown.back().pixels->data(), frame.pixels->data(), kFrameSize), 0);
}

TEST_F(GraphicsShowTest, AfterTheShowTheDacIsBlackAndTheKeysStillWait) {
  host.type_letters_at({pc::from_seconds(2.5), pc::from_seconds(2.6)});
  graphics_show();
  for (int k = 0; k < 768; ++k) ASSERT_EQ(machine.vga.dac[k], 0) << k;
  // Both keys are still there, the one that ended the loop first.
  ASSERT_TRUE(pc::key_waiting());
  ASSERT_EQ(pc::read_key(), 'a');
  ASSERT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 'b');
  EXPECT_FALSE(pc::key_waiting());
  // Video memory still holds the last frame: the picture with dots over it.
  EXPECT_NE(std::memcmp(pc::real_memory(0xA000, 0), picture_pixels(), kFrameSize), 0);
  EXPECT_TRUE(guards_intact());
}

TEST_F(GraphicsShowTest, FadeInStartsFromBlackAndKeepsEntryZeroBlack) {
  host.type_letters_at({pc::from_seconds(0.1)});
  graphics_show();
  ASSERT_GE(host.shown.size(), 64u);
  // The first retrace shows 1/32 of the palette, never the palette itself.
  for (int k = 3; k < 768; ++k) {
    ASSERT_EQ(host.shown[0].dac[k], Picture[kPicturePaletteOffset + k] / 32) << k;
  }
  for (const auto& r : host.shown) {
    ASSERT_EQ(r.dac[0] | r.dac[1] | r.dac[2], 0);
  }
}

// Every frame of the loop is composed once and shown at one retrace: the
// dots move between consecutive retraces, and the bolt of line 1 appears
// at its ten origins in ten consecutive frames.
TEST_F(GraphicsShowTest, FramesFollowTheRetracesAndTheBoltCrossesTheUpperLeft) {
  host.type_letters_at({pc::from_seconds(4.0)});
  graphics_show();
  const std::size_t first = first_frame_index();
  // The loop's frames end where the fade out begins: entries 2 to 255 of
  // the DAC change again (entry 1 changes with every line).
  auto same_picture_colours = [&](std::size_t i) {
    return std::equal(host.shown[i].dac.begin() + 6, host.shown[i].dac.end(), host.shown[first].dac.begin() + 6);
  };
  std::size_t last = first;
  while (last + 1 < host.shown.size() && same_picture_colours(last + 1)) ++last;
  const std::size_t frames = last - first + 1;
  EXPECT_GT(frames, 100u);
  for (std::size_t i = first; i < last; ++i) {
    ASSERT_NE(std::memcmp(host.shown[i].pixels->data(), host.shown[i + 1].pixels->data(), kFrameSize), 0)
        << "retrace " << i << " shows the frame of the retrace before";
    ASSERT_EQ(host.shown[i + 1].t - host.shown[i].t, pc::retrace_start(i + 1) - pc::retrace_start(i));
  }
  // The bolt's top row at origin (o, o) is columns o + 1 to o + 12 of row o.
  auto bolt_at = [&](std::size_t i, int o) {
    for (int x = o + 1; x <= o + 12; ++x) {
      if ((*host.shown[i].pixels)[o * kFrameWidth + x] != 1) return false;
    }
    return true;
  };
  std::size_t flash = first;
  while (flash <= last && !bolt_at(flash, 8)) ++flash;
  ASSERT_LE(flash + 9, last) << "no bolt at (8, 8)";
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(bolt_at(flash + k, 8 + 7 * k)) << k;
  EXPECT_FALSE(bolt_at(flash + 10, 78));
  // The flash colour is red or blue while the loop runs.
  const auto& d = host.shown[flash].dac;
  const std::array<int, 3> e1{d[3], d[4], d[5]};
  EXPECT_TRUE((e1 == std::array<int, 3>{63, 0, 0}) || (e1 == std::array<int, 3>{0, 0, 63}));
  EXPECT_TRUE(guards_intact());
}

TEST_F(GraphicsShowTest, TheSameKeyTimeGivesTheSameShow) {
  const pc::MachineTime key = pc::from_seconds(2.2);
  host.type_letters_at({key});
  graphics_show();
  const std::size_t count = host.shown.size();
  const std::uint32_t seed = pc::random_seed();
  const auto last = *host.shown.back().pixels;
  // A second machine, the show state back to its start.
  ShowHost again;
  pc::Machine m2(again);
  again.type_letters_at({key});
  pc::MachineScope s2(m2);
  reset_show_state();
  guarded_frame.point_frame_buffer();
  pc::bios_set_video_mode(0x13);
  Palette picture_palette;
  std::memcpy(picture_palette.rgb, &Picture[kPicturePaletteOffset], 768);
  set_palette(picture_palette);
  graphics_show();
  EXPECT_EQ(again.shown.size(), count);
  EXPECT_EQ(pc::random_seed(), seed);
  EXPECT_EQ(*again.shown.back().pixels, last);
}

}  // namespace
}  // namespace gfx_test
