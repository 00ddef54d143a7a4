// 4:3 fitting, the prescale for sharp scaling and the nearest-neighbour
// scaler of the plain framebuffer path.
#include "host/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

Rect fit_four_by_three(int width, int height) {
  Rect r;
  if (width <= 0 || height <= 0) return r;
  // Cross-multiplying compares the shapes without fractions. For 1920x1080, 5760 exceeds 4320, so
  // the height limits: 1440x1080 at x 240.
  if (static_cast<long>(width) * 3 <= static_cast<long>(height) * 4) {
    r.w = width;
    r.h = std::max(1, width * 3 / 4);
  } else {
    r.h = height;
    r.w = std::max(1, height * 4 / 3);
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

// Division rounded up: 200 rows to 720 give 919 / 200 = 4. Past eight times the source size the
// cap wins, and the later step enlarges instead.
int prescale_factor(int source, int destination) {
  if (source <= 0 || destination <= source) return 1;
  return std::min(8, (destination + source - 1) / source);
}

void initial_window_size(int usable_width, int usable_height, int& width, int& height) {
  width = 960;
  height = 720;
  if (usable_width <= 0 || usable_height <= 0) return;
  // The tighter axis decides: 1920x1032 gives min(6, 4) = 4, so 1280x960.
  const int factor = std::min(usable_width / 320, usable_height / 240);
  if (factor >= 2) {
    width = 320 * factor;
    height = 240 * factor;
    return;
  }
  const Rect r = fit_four_by_three(usable_width, usable_height);
  // The floor wins over the fit, so an area below 320x240 gets a window larger than itself.
  width = std::max(320, r.w);
  height = std::max(240, r.h);
}

// The maps depend on sizes alone, so a rectangle that only moved keeps them; scale_part takes the
// position from its own argument.
void NearestScaler::prepare(int src_w, int src_h, const Rect& rect) {
  if (src_w == src_w_ && src_h == src_h_ && rect.w == rect_.w && rect.h == rect_.h) return;
  src_w_ = src_w;
  src_h_ = src_h;
  rect_ = rect;
  column_.resize(static_cast<std::size_t>(rect.w));
  for (int x = 0; x < rect.w; ++x) {
    // Samples at the destination pixel's centre. From 320 to 960 columns, x = 2 gives 1600 / 1920
    // = 0 and x = 3 gives 2240 / 1920 = 1. The result stays below src_w.
    column_[static_cast<std::size_t>(x)] = static_cast<int>((static_cast<long>(2 * x + 1) * src_w) / (2L * rect.w));
  }
  row_.resize(static_cast<std::size_t>(rect.h));
  for (int y = 0; y < rect.h; ++y) {
    row_[static_cast<std::size_t>(y)] = static_cast<int>((static_cast<long>(2 * y + 1) * src_h) / (2L * rect.h));
  }
}

void NearestScaler::scale(const std::uint32_t* src, int src_w, int src_h, int src_pitch, std::uint32_t* dst,
                          int dst_pitch, const Rect& rect) {
  scale_part(src, src_w, src_h, src_pitch, dst, dst_pitch, rect, Rect{0, 0, src_w, src_h});
}

Rect NearestScaler::scale_part(const std::uint32_t* src, int src_w, int src_h, int src_pitch, std::uint32_t* dst,
                               int dst_pitch, const Rect& rect, const Rect& part) {
  // Checked before prepare, where a negative size would become a huge vector length.
  if (rect.w <= 0 || rect.h <= 0 || src_w <= 0 || src_h <= 0 || part.w <= 0 || part.h <= 0) return Rect{};
  prepare(src_w, src_h, rect);
  // The maps never fall, so the destination columns and rows that show the
  // part are one run each.
  const auto first_col = std::lower_bound(column_.begin(), column_.end(), part.x);
  // With 320 columns shown on 960, a part at x 10 of width 5 covers source columns 10 to 14, which
  // are destination columns 30 to 44.
  const auto end_col = std::upper_bound(first_col, column_.end(), part.x + part.w - 1);
  const auto first_row = std::lower_bound(row_.begin(), row_.end(), part.y);
  const auto end_row = std::upper_bound(first_row, row_.end(), part.y + part.h - 1);
  const int x0 = static_cast<int>(first_col - column_.begin()), w = static_cast<int>(end_col - first_col);
  const int y0 = static_cast<int>(first_row - row_.begin()), h = static_cast<int>(end_row - first_row);
  // When the picture is shrunk, a narrow part can fall between the sampled columns or rows, and
  // then nothing shows it.
  if (w <= 0 || h <= 0) return Rect{};
  const std::uint32_t* previous = nullptr;
  // No source row is -1, so the first pass always expands a row and sets previous before any copy
  // reads it.
  int previous_source = -1;
  const int* map = column_.data() + x0;
  for (int y = y0; y < y0 + h; ++y) {
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(rect.y + y) * dst_pitch + rect.x + x0;
    const int sy = row_[static_cast<std::size_t>(y)];
    if (sy == previous_source) {
      std::memcpy(out, previous, static_cast<std::size_t>(w) * sizeof *out);
      continue;
    }
    const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
    for (int x = 0; x < w; ++x) out[x] = in[map[x]];
    previous = out;
    previous_source = sy;
  }
  // In the target's coordinates, with the rectangle's offset included.
  return Rect{rect.x + x0, rect.y + y0, w, h};
}

}  // namespace host
