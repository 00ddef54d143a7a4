/*
 * Turns a display frame into 32-bit pixels by packing the 256 DAC entries once and looking each
 * pixel up in that table. The table is packed before anything else, as both the mode 13h loop and
 * the text page read it.
 */
#include "host/sdl/frame_pixels.h"

namespace host {
namespace {

// Loss drops the low bits a channel has no room for, shift moves the rest into place: with Rloss 3
// and Rshift 11, r = 255 becomes 31 << 11 = 0xF800.
inline std::uint32_t pack_rgb(const SDL_PixelFormat* f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r >> f->Rloss) << f->Rshift) |
         (static_cast<std::uint32_t>(g >> f->Gloss) << f->Gshift) |
         (static_cast<std::uint32_t>(b >> f->Bloss) << f->Bshift) | f->Amask;
}

}  // namespace

void FramePixels::pack_dac(const pc::DisplayState& frame, const SDL_PixelFormat* format) {
  for (int i = 0; i < 256; ++i) {
    dac_packed_[static_cast<std::size_t>(i)] = pack_rgb(format, pc::dac_to_8bit(frame.dac[3 * i]),
                                                        pc::dac_to_8bit(frame.dac[3 * i + 1]),
                                                        pc::dac_to_8bit(frame.dac[3 * i + 2]));
  }
}

void FramePixels::convert(const pc::DisplayState& frame, const SDL_PixelFormat* format) {
  pack_dac(frame, format);
  if (pc::is_graphics_mode(frame.mode)) {
    width_ = pitch_ = 320;
    height_ = 200;
    picture_.resize(64000);
    for (int i = 0; i < 64000; ++i) {
      picture_[static_cast<std::size_t>(i)] = dac_packed_[frame.pixels[static_cast<std::size_t>(i)]];
    }
    pixels_ = picture_.data();
  } else {
    page_.update(frame, dac_packed_);
    show_text_lines(frame);
  }
}

}  // namespace host
