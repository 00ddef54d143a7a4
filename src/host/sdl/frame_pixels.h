// A frame as 32-bit pixels of a target's format, the form in which every
// drawing path takes it: a mode 13h frame's 320x200 pixels through its DAC,
// or a text frame's page (TextPage).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/text_page.h"
#include "platform/display.h"

namespace host {

class FramePixels {
 public:
  // The frame's 256 DAC entries in the target's format, into dac().
  void pack_dac(const pc::DisplayState& frame, const SDL_PixelFormat* format);
  // Converts the whole frame (pack_dac included) and points pixels() at it:
  // the mode 13h pixels, or the text page's visible lines.
  void convert(const pc::DisplayState& frame, const SDL_PixelFormat* format);
  // Converts the mode 13h pixels [at, at + count) again through dac().
  void convert_run(const pc::DisplayState& frame, std::size_t at, int count) {
    for (std::size_t i = at; i < at + static_cast<std::size_t>(count); ++i)
      picture_[i] = dac_packed_[frame.pixels[i]];
  }
  // After a text frame's page was brought up to date outside convert: shows
  // its visible lines.
  void show_text_lines(const pc::DisplayState& frame) {
    width_ = pitch_ = TextPage::kWidth;
    height_ = TextPage::kVisibleLines;
    pixels_ = page_.visible(frame);
  }

  // What convert pointed at: width x height pixels, pitch pixels a row.
  const std::uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  // The mode 13h pixels (320x200), as convert and convert_run left them
  // (after convert was given a mode 13h frame).
  const std::uint32_t* picture() const { return picture_.data(); }
  const std::array<std::uint32_t, 256>& dac() const { return dac_packed_; }
  TextPage& page() { return page_; }

 private:
  const std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  std::vector<std::uint32_t> picture_;  // a mode 13h frame's pixels, once there was one
  TextPage page_;                       // a text frame's page
  std::array<std::uint32_t, 256> dac_packed_{};
};

}  // namespace host
