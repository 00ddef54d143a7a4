// The dot animation: every frame lifts the current line by two rows; the
// height of the trigger dot decides when the flash shape starts, when the
// line dissolves and when the next line is laid out.
#include "gfx/dot_animation.h"

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "platform/console.h"

// 1 while the current line dissolves.
std::uint8_t Dissolving;
// Dissolve frames since the dissolve was last armed.
std::uint16_t DissolveTicks;

void reset_dot_animation_state() {
  Dissolving = 0;
  DissolveTicks = 0;
}

namespace {

constexpr std::int16_t w16(int v) { return static_cast<std::int16_t>(v); }

// Heights of the trigger dot (its Y, compared signed) that move the line on.
constexpr std::int16_t kFlashAbove = 137;  // flash on at 138 or 139 ...
constexpr std::int16_t kFlashBelow = 140;
constexpr std::int16_t kNextLineBelow = 110;  // the next line is laid out
constexpr std::int16_t kDissolveBelow = 120;  // the dissolve is armed
// Dissolve frames without re-arming after which the trigger dot is sent up.
constexpr std::uint16_t kDissolveLimit = 3;
constexpr std::int16_t kDissolveRestartY = 10;
constexpr std::uint8_t kLineCount = 13;

}  // namespace

void animate_dots() {
  DotPosition& trigger = DotField.Pos[TriggerDot];

  for (LoopCounter = 0; LoopCounter <= DotField.LastDot; ++LoopCounter) {
    DotField.Pos[LoopCounter].Y = w16(DotField.Pos[LoopCounter].Y - 2);
  }

  if (trigger.Y > kFlashAbove && trigger.Y < kFlashBelow) {
    FlashEnabled = 1;
    FlashX = 1;
    FlashY = 1;
  }

  if (trigger.Y < kNextLineBelow) {
    FlashEnabled = 0;
    ++DotField.LineNumber;
    if (DotField.LineNumber > kLineCount) DotField.LineNumber = 1;
    lay_out_line(AdLines[DotField.LineNumber - 1]);
    Dissolving = 0;
  }

  if (trigger.Y < kDissolveBelow) {
    Dissolving = 1;
    DissolveTicks = 0;
  }

  if (Dissolving != 1) return;

  FlashEnabled = 0;
  ++DissolveTicks;
  if (DissolveTicks == kDissolveLimit) {
    trigger.Y = kDissolveRestartY;
    Dissolving = 0;
  }
  // Every dot of the store, active or not: X by -1, 0 or +1, then Y by 0,
  // 1 or 2, two draws a dot in that order.
  for (LoopCounter = 0; LoopCounter < DotCapacity; ++LoopCounter) {
    DotPosition& dot = DotField.Pos[LoopCounter];
    dot.X = w16(dot.X + pc::random_n(3) - 1);
    dot.Y = w16(dot.Y + pc::random_n(3));
  }
}

void draw_dots() {
  for (LoopCounter = 0; LoopCounter <= DotField.LastDot; ++LoopCounter) {
    if (DotField.Active[LoopCounter] == 1) {
      const DotPosition& dot = DotField.Pos[LoopCounter];
      std::uint8_t colour = static_cast<std::uint8_t>(w16(dot.X + dot.Y));
      std::int32_t top = static_cast<std::int32_t>(dot.Y) * kFrameWidth + dot.X - 20;
      plot_pixel(top, colour);
      plot_pixel(top + kFrameWidth, colour);
      plot_pixel(top + 1, colour);
      plot_pixel(top + kFrameWidth + 1, colour);
    }
  }
}
