// The dot animation frame by frame: when the flash starts and the dissolve
// is armed, the jitter's random draws, the change of line, and where draw
// dots puts its blocks.
#include "gfx/dot_animation.h"

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "gfx_fixture.h"
#include "platform/console.h"

namespace gfx_test {
namespace {

// The console run-time's generator, step by step, to predict the jitter.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : seed_(seed) {}
  int next(std::uint16_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<int>((static_cast<std::uint64_t>(seed_) * n) >> 32);
  }
  std::uint32_t seed() const { return seed_; }

 private:
  std::uint32_t seed_;
};

class DotAnimationTest : public GfxTest {
 protected:
  // Glyphs with one lit row each: 'R' row 0, 'S' row 7, eight dots apiece.
  void use_row_font() {
    font[8 * 'R' + 0] = 0xFF;
    font[8 * 'S' + 7] = 0xFF;
    FontTable = font.data();
  }
  std::array<std::uint8_t, 256 * 8> font{};
};

struct TriggerCase {
  const char* text;
  int glyph_row;
  int flash_frame;  // frames after the layout frame
  int dissolve_frame;
};

TEST_F(DotAnimationTest, TriggerRowDecidesTheFlashAndDissolveFrames) {
  const TriggerCase cases[] = {{"RRRRRRRR", 0, 16, 26}, {"SSSSSSSS", 7, 26, 36}};
  use_row_font();
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.text);
    DotField = DotFieldState{};
    FlashEnabled = Dissolving = 0;
    lay_out_line(str(c.text));  // the layout frame
    ASSERT_EQ(DotField.LastDot, 63);
    ASSERT_EQ(DotField.Pos[TriggerDot].Y, 170 + 3 * c.glyph_row);
    std::vector<int> flash_frames;
    int armed = -1;
    // Stop before the earliest frame that could lay out the next line.
    for (int frame = 1; frame <= c.dissolve_frame + 4; ++frame) {
      animate_dots();
      if (FlashEnabled == 1) flash_frames.push_back(frame);
      if (frame == c.flash_frame) {
        EXPECT_EQ(FlashX, 1);
        EXPECT_EQ(FlashY, 1);
        EXPECT_EQ(DotField.Pos[TriggerDot].Y, 138 + (c.glyph_row % 2));
      }
      if (armed < 0 && Dissolving == 1) {
        armed = frame;
        // 118 or 119 after the lift, plus the same frame's jitter of 0 to 2.
        EXPECT_GE(DotField.Pos[TriggerDot].Y, 118 + (c.glyph_row % 2));
        EXPECT_LE(DotField.Pos[TriggerDot].Y, 120 + (c.glyph_row % 2));
      }
      if (armed > 0) {
        EXPECT_EQ(DissolveTicks, 1) << frame;  // re-armed every frame
      }
      EXPECT_EQ(DotField.LineNumber, 0) << frame;  // no line change yet
    }
    std::vector<int> expected;
    for (int f = c.flash_frame; f < c.dissolve_frame; ++f) expected.push_back(f);
    EXPECT_EQ(flash_frames, expected);
    EXPECT_EQ(armed, c.dissolve_frame);
  }
}

TEST_F(DotAnimationTest, DissolvingFrameJittersAll513DotsWith1026Draws) {
  DotField.LastDot = 100;
  for (auto& p : DotField.Pos) p = {100, 150};
  DotField.Pos[TriggerDot].Y = 117;  // 115 after the lift: the dissolve is armed
  FlashEnabled = 1;
  pc::set_random_seed(12345);
  Draws draws(12345);
  animate_dots();
  EXPECT_EQ(Dissolving, 1);
  EXPECT_EQ(DissolveTicks, 1);
  EXPECT_EQ(FlashEnabled, 0);
  for (int i = 0; i < DotCapacity; ++i) {
    const int dx = draws.next(3) - 1;
    const int dy = draws.next(3);
    const int lifted = i <= 100 ? 2 : 0;  // only dots 0 to LastDot are lifted
    const int start_y = i == TriggerDot ? 117 : 150;
    ASSERT_EQ(DotField.Pos[i].X, 100 + dx) << i;
    ASSERT_EQ(DotField.Pos[i].Y, start_y - lifted + dy) << i;
  }
  Draws after(12345);
  for (int k = 0; k < 1026; ++k) (void)after.next(3);
  EXPECT_EQ(pc::random_seed(), after.seed());  // exactly 1,026 draws
}

TEST_F(DotAnimationTest, DissolveWithoutRearmingSendsTheTriggerDotUpAndThenChangesLine) {
  // A line of fewer than 61 dots: dot 60 is not lifted and only the jitter moves it.
  DotField.LastDot = 10;
  DotField.Pos[TriggerDot] = {0, 125};
  Dissolving = 1;
  DissolveTicks = 1;
  DotField.LineNumber = 4;
  animate_dots();
  EXPECT_EQ(DissolveTicks, 2);
  EXPECT_EQ(Dissolving, 1);
  EXPECT_GE(DotField.Pos[TriggerDot].Y, 125);
  animate_dots();
  EXPECT_EQ(DissolveTicks, 3);
  EXPECT_EQ(Dissolving, 0);
  EXPECT_GE(DotField.Pos[TriggerDot].Y, 10);  // 10 plus that frame's jitter
  EXPECT_LE(DotField.Pos[TriggerDot].Y, 12);
  EXPECT_EQ(DotField.LineNumber, 4);
  animate_dots();
  EXPECT_EQ(DotField.LineNumber, 5);
}

TEST_F(DotAnimationTest, FirstFrameLaysOutLineOne) {
  pc::set_random_seed(0);
  animate_dots();
  EXPECT_EQ(DotField.LineNumber, 1);
  EXPECT_EQ(pc::random_seed(), 1u);  // the layout's colour draw only, no jitter
  EXPECT_EQ(Dissolving, 0);
  const DotFieldState first = DotField;
  DotField = DotFieldState{};
  lay_out_line(AdLines[0]);
  EXPECT_EQ(first.LastDot, DotField.LastDot);
  EXPECT_EQ(0, std::memcmp(first.Pos, DotField.Pos, sizeof first.Pos));
  EXPECT_EQ(0, std::memcmp(first.Active, DotField.Active, sizeof first.Active));
}

TEST_F(DotAnimationTest, LineThirteenIsFollowedByLineOne) {
  DotField.LineNumber = 13;
  DotField.LastDot = 512;
  DotField.Pos[TriggerDot].Y = 111;  // 109 after the lift
  FlashEnabled = 1;
  animate_dots();
  EXPECT_EQ(DotField.LineNumber, 1);
  EXPECT_EQ(FlashEnabled, 0);
  EXPECT_EQ(Dissolving, 0);
  const DotFieldState shown = DotField;
  DotField = DotFieldState{};
  lay_out_line(AdLines[0]);
  ASSERT_EQ(shown.LastDot, DotField.LastDot);
  EXPECT_EQ(0, std::memcmp(shown.Pos, DotField.Pos, (DotField.LastDot + 1) * sizeof(DotPosition)));
  EXPECT_EQ(shown.Pos[511].Y, -2);  // a surplus dot keeps its lifted position
}

TEST_F(DotAnimationTest, DotIsATwoByTwoBlockTwentyPixelsLeftInColourXPlusY) {
  DotField.LastDot = 1;
  DotField.Active[0] = DotField.Active[1] = 1;
  DotField.Pos[0] = {26, 170};
  DotField.Pos[1] = {100, 156};  // X + Y = 256: colour 0
  draw_dots();
  EXPECT_EQ(drawn(), (std::set<std::pair<int, int>>{
                         {6, 170}, {7, 170}, {6, 171}, {7, 171}, {80, 156}, {81, 156}, {80, 157}, {81, 157}}));
  EXPECT_EQ(pixel(6, 170), 196);
  EXPECT_EQ(pixel(7, 171), 196);
  EXPECT_EQ(pixel(80, 156), 0);
}

TEST_F(DotAnimationTest, OnlyActiveDotsUpToLastDotAreDrawnHigherIndexOnTop) {
  DotField.LastDot = 2;
  for (int i = 0; i < 4; ++i) DotField.Active[i] = 1;
  DotField.Active[1] = 0;
  DotField.Pos[0] = {40, 50};
  DotField.Pos[1] = {60, 50};   // inactive
  DotField.Pos[2] = {41, 50};   // overlaps dot 0's right column
  DotField.Pos[3] = {200, 60};  // active, but beyond LastDot
  draw_dots();
  EXPECT_EQ(pixel(20, 50), 90);  // dot 0
  EXPECT_EQ(pixel(20, 51), 90);
  EXPECT_EQ(pixel(21, 50), 91);  // dot 2 over dot 0's right column
  EXPECT_EQ(pixel(21, 51), 91);
  EXPECT_EQ(pixel(22, 50), 91);
  EXPECT_EQ(pixel(40, 50), kBackground);
  EXPECT_EQ(pixel(180, 60), kBackground);
  EXPECT_EQ(drawn().size(), 6u);
}

TEST_F(DotAnimationTest, BlocksWrapAcrossRowEdgesAndNothingLeavesTheFrame) {
  DotField.LastDot = 4;
  for (int i = 0; i <= 4; ++i) DotField.Active[i] = 1;
  DotField.Pos[0] = {339, 50};    // left column 319: right pixels at column 0 of rows 51, 52
  DotField.Pos[1] = {19, 80};     // left column -1: left pixels at column 319 of rows 79, 80
  DotField.Pos[2] = {120, -1};    // upper row above the frame: dropped
  DotField.Pos[3] = {20, -3000};  // far above
  DotField.Pos[4] = {339, 199};   // lower row and the wrap fall past the end
  draw_dots();
  EXPECT_TRUE(guards_intact());
  // clang-format off
  EXPECT_EQ(drawn(), (std::set<std::pair<int, int>>{{319, 50}, {319, 51}, {0, 51}, {0, 52},
                                                    {319, 79}, {319, 80}, {0, 80}, {0, 81},
                                                    {100, 0}, {101, 0},
                                                    {319, 199}}));
  // clang-format on
}

}  // namespace
}  // namespace gfx_test
