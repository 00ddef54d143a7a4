// The VGA phase of the show: the picture fades in, then every frame is
// composed off-screen (picture, dots, flash shape) and shown whole at the
// next retrace until a key waits; then everything fades out.
#include "gfx/graphics_show.h"

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "base/retrace.h"
#include "gfx/dot_animation.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "gfx/palette.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace {

// Milliseconds each fade step waits before its retrace.
constexpr std::uint16_t kFadeDelay = 50;

std::uint8_t* video_memory() { return pc::real_memory(0xA000, 0); }

}  // namespace

// One pass of the frame loop: the picture, the dots over it, the bolt over
// those, and the finished frame copied to the screen in one block.
void compose_frame() {
  pc::block_move(&Picture[kPicturePixelsOffset], FrameBuffer, kFrameSize);
  animate_dots();
  draw_dots();
  draw_flash_shape();
  pc::block_move(FrameBuffer, video_memory(), kFrameSize);
}

void graphics_show() {
  FadeEntryCount = 255;
  read_palette(FadePalette);
  for (LoopCounter = 0; LoopCounter <= 255; ++LoopCounter) {
    set_dac_entry(static_cast<std::uint8_t>(LoopCounter), 0, 0, 0);
  }
  pc::block_move(&Picture[kPicturePixelsOffset], video_memory(), kFrameSize);
  fade_in(FadePalette, kFadeDelay);

  DotField.LineNumber = 0;
  // The key test ends a pass, so at least one frame is always shown; the
  // key itself stays waiting for the closing.
  do {
    compose_frame();
    wait_for_vertical_retrace();
  } while (!pc::key_waiting());

  fade_out(FadePalette, kFadeDelay);
}
