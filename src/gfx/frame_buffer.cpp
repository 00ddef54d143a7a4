// The off-screen frame: pixel writes, Bresenham lines and the lightning
// bolt that flashes across the upper left of the picture.
#include "gfx/frame_buffer.h"

#include "base/loop_counter.h"

// The frame every picture is composed in.
std::uint8_t* FrameBuffer;
// 1 while the flash shape is drawn.
std::uint8_t FlashEnabled;
// The flash shape's origin column.
std::int16_t FlashX;
// The flash shape's origin row.
std::int16_t FlashY;

void reset_frame_buffer_state() {
  FrameBuffer = nullptr;
  FlashEnabled = 0;
  FlashX = 0;
  FlashY = 0;
}

namespace {

// 16-bit signed arithmetic, wrapping as the original word registers do.
constexpr std::int16_t w16(int v) { return static_cast<std::int16_t>(v); }
constexpr std::int16_t abs16(std::int16_t v) { return w16(v < 0 ? -v : v); }

void plot(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  plot_pixel(static_cast<std::int32_t>(y) * kFrameWidth + x, colour);
}

// Colour of the flash shape: DAC entry 1, repainted red or blue per line.
constexpr std::uint8_t kFlashColour = 1;

}  // namespace

void swap(std::int16_t& a, std::int16_t& b) {
  std::int16_t t = a;
  a = b;
  b = t;
}

// The end points are put in ascending order of the major coordinate, so a
// line and its reverse plot the same pixels.
void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  std::int16_t adx = abs16(w16(x2 - x1));
  std::int16_t ady = abs16(w16(y2 - y1));
  if (adx < ady) {
    // y is the major axis.
    if (y1 > y2) {
      swap(x1, x2);
      swap(y1, y2);
    }
    std::int16_t step = x2 > x1 ? 1 : -1;
    std::int16_t dmaj = w16(y2 - y1);
    std::int16_t dmin = abs16(w16(x2 - x1));
    std::int16_t err = w16(2 * dmin - dmaj);
    std::int16_t x = x1;
    plot(x1, y1, colour);
    for (std::int16_t y = w16(y1 + 1); y <= y2; y = w16(y + 1)) {
      if (err >= 0) {
        x = w16(x + step);
        err = w16(err + 2 * (dmin - dmaj));
      } else {
        err = w16(err + 2 * dmin);
      }
      plot(x, y, colour);
      if (y == y2) break;  // y2 = 32767 must not wrap the loop
    }
  } else {
    // x is the major axis (also 45-degree lines and single points).
    if (x1 > x2) {
      swap(x1, x2);
      swap(y1, y2);
    }
    std::int16_t step = y2 > y1 ? 1 : -1;
    std::int16_t dmaj = w16(x2 - x1);
    std::int16_t dmin = abs16(w16(y2 - y1));
    std::int16_t err = w16(2 * dmin - dmaj);
    std::int16_t y = y1;
    plot(x1, y1, colour);
    for (std::int16_t x = w16(x1 + 1); x <= x2; x = w16(x + 1)) {
      if (err >= 0) {
        y = w16(y + step);
        err = w16(err + 2 * (dmin - dmaj));
      } else {
        err = w16(err + 2 * dmin);
      }
      plot(x, y, colour);
      if (x == x2) break;  // x2 = 32767 must not wrap the loop
    }
  }
}

// The bolt: for L = 1 to 12 an upper diagonal stroke, a shrinking
// horizontal stroke that steps down every second L, and a lower diagonal.
void draw_flash_shape() {
  FlashX = w16(FlashX + 7);
  FlashY = w16(FlashY + 7);
  if (FlashEnabled == 0) return;
  std::int16_t x = FlashX;
  std::int16_t y = FlashY;
  for (LoopCounter = 1; LoopCounter <= 12; ++LoopCounter) {
    std::int16_t l = static_cast<std::int16_t>(LoopCounter);
    draw_line(w16(x + l), y, w16(x + l + 19), w16(y + 19), kFlashColour);
    draw_line(w16(x + l + 5), w16(y + 19 + l / 2), w16(x + 30 - l), w16(y + 19 + l / 2), kFlashColour);
    draw_line(w16(x + l), w16(y + 20), w16(x + l + 20), w16(y + 40), kFlashColour);
  }
}
