// Drawing a decoded text screen the way the VGA's 80x25 text mode shows it,
// through the VGA's own text rasteriser and default text palette.
#include "content/render.h"

#include <array>

#include "content/screen.h"
#include "platform/text_raster.h"
#include "platform/vga.h"
#include "textmode/crunched_screen.h"

namespace content {

std::vector<std::uint8_t> render_screen_rgb(const std::vector<std::uint8_t>& block, int first_row, int rows) {
  // Text memory as the screen's decoding leaves it; the cells past the
  // screen stay black spaces.
  std::array<std::uint8_t, 8192> text{};
  decode_crunched_screen(block.data(), text.data(), static_cast<std::uint16_t>(block.size()), kTextScreenSize);
  pc::VgaState vga;
  pc::load_default_text_palette(vga);
  const std::array<pc::Rgb, 16> colours = pc::text_colours_rgb(vga.dac);
  const pc::TextLook look;  // blink and cursor are not shown
  const int width = kScreenColumns * kCellWidth;
  static_assert(kScreenColumns * kCellWidth == pc::kTextPictureWidth && kCellHeight == pc::kTextCellHeight);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * rows * kCellHeight * 3, 0);
  for (int row = 0; row < rows; ++row) {
    const int source_row = first_row + row;
    if (source_row < 0 || source_row >= kScreenRows) continue;
    for (int line = 0; line < kCellHeight; ++line) {
      pc::raster_text_line(text, kScreenColumns, look, colours,
                           static_cast<unsigned>(source_row * kCellHeight + line),
                           &rgb[(static_cast<std::size_t>(row) * kCellHeight + line) * width * 3]);
    }
  }
  return rgb;
}

}  // namespace content
