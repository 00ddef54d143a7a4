// 4:3 fitting, the prescale for sharp scaling and the nearest-neighbour
// scaler of the plain framebuffer path.
#include "host/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

Rect fit_four_by_three(int width, int height) {
  Rect r;
  if (width <= 0 || height <= 0) return r;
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

int prescale_factor(int source, int destination) {
  if (source <= 0 || destination <= source) return 1;
  return std::min(8, (destination + source - 1) / source);
}

void initial_window_size(int usable_width, int usable_height, int& width, int& height) {
  width = 960;
  height = 720;
  if (usable_width <= 0 || usable_height <= 0) return;
  const int factor = std::min(usable_width / 320, usable_height / 240);
  if (factor >= 2) {
    width = 320 * factor;
    height = 240 * factor;
    return;
  }
  const Rect r = fit_four_by_three(usable_width, usable_height);
  width = std::max(320, r.w);
  height = std::max(240, r.h);
}

void NearestScaler::prepare(int src_w, int src_h, const Rect& rect) {
  if (src_w == src_w_ && src_h == src_h_ && rect.w == rect_.w && rect.h == rect_.h) return;
  src_w_ = src_w;
  src_h_ = src_h;
  rect_ = rect;
  column_.resize(static_cast<std::size_t>(rect.w));
  for (int x = 0; x < rect.w; ++x) {
    column_[static_cast<std::size_t>(x)] =
        static_cast<int>((static_cast<long>(2 * x + 1) * src_w) / (2L * rect.w));
  }
  row_.resize(static_cast<std::size_t>(rect.h));
  for (int y = 0; y < rect.h; ++y) {
    row_[static_cast<std::size_t>(y)] = static_cast<int>((static_cast<long>(2 * y + 1) * src_h) / (2L * rect.h));
  }
}

void NearestScaler::scale(const std::uint32_t* src, int src_w, int src_h, int src_pitch, std::uint32_t* dst,
                          int dst_pitch, const Rect& rect) {
  if (rect.w <= 0 || rect.h <= 0 || src_w <= 0 || src_h <= 0) return;
  prepare(src_w, src_h, rect);
  const std::uint32_t* previous = nullptr;
  int previous_source = -1;
  for (int y = 0; y < rect.h; ++y) {
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(rect.y + y) * dst_pitch + rect.x;
    const int sy = row_[static_cast<std::size_t>(y)];
    if (sy == previous_source) {
      std::memcpy(out, previous, static_cast<std::size_t>(rect.w) * sizeof *out);
      continue;
    }
    const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
    const int* map = column_.data();
    for (int x = 0; x < rect.w; ++x) out[x] = in[map[x]];
    previous = out;
    previous_source = sy;
  }
}

}  // namespace host
