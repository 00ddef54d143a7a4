// The off-screen frame that every picture of the graphics show is composed
// in, the line drawing on it, and the lightning-bolt flash shape.
#pragma once

#include <cstdint>

// Pixels per row and rows of the frame; pixel (x, y) is at y * 320 + x.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kFrameSize = kFrameWidth * kFrameHeight;

// The 64,000-byte frame; the start-up points it at offset 0 of FrameBlock.
extern std::uint8_t* FrameBuffer;
// 1 while the flash shape is drawn, else 0.
extern std::uint8_t FlashEnabled;
// The flash shape's origin: column and row, moved by (7, 7) every frame.
extern std::int16_t FlashX;
extern std::int16_t FlashY;

// Program start: FrameBuffer nil (the start-up points it at FrameBlock), no
// flash, its origin at (0, 0).
void reset_frame_buffer_state();

// Writes colour at offset y * 320 + x of FrameBuffer; an offset outside
// 0..63999 is dropped. An x outside 0..319 lands on the neighbouring row.
inline void plot_pixel(std::int32_t offset, std::uint8_t colour) {
  if (static_cast<std::uint32_t>(offset) < static_cast<std::uint32_t>(kFrameSize)) {
    FrameBuffer[offset] = colour;
  }
}

void swap(std::int16_t& a, std::int16_t& b);
// Bresenham line from (x1, y1) to (x2, y2), both ends included.
void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);
// Moves the origin by (7, 7), then draws the bolt there if FlashEnabled is 1.
void draw_flash_shape();
