// Area averaging from the picture's middle square onto the icon's pixels:
// each icon pixel is the mean of the picture area it covers, parts of
// pixels counted by how much of them it covers.
#include "host/common/icon.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// How much of source pixel j (0..n-1) the destination pixel i of m covers,
// in source pixels.
struct Span {
  int first = 0, last = 0;      // source pixels touched
  std::vector<double> weights;  // one for each, summing to n / m
};

std::vector<Span> spans(int n, int m) {
  std::vector<Span> out(static_cast<std::size_t>(m));
  const double step = static_cast<double>(n) / m;
  for (int i = 0; i < m; ++i) {
    const double from = i * step, to = (i + 1) * step;
    Span& s = out[static_cast<std::size_t>(i)];
    s.first = static_cast<int>(std::floor(from));
    s.last = std::min(n - 1, static_cast<int>(std::ceil(to)) - 1);
    for (int j = s.first; j <= s.last; ++j) {
      s.weights.push_back(std::min<double>(to, j + 1) - std::max<double>(from, j));
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> picture_icon(const std::uint8_t* palette, const std::uint8_t* pixels, int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  if (size <= 0) return rgba;
  const auto columns = spans(kIconWidth, size);
  const auto rows = spans(kIconHeight, size);
  const double area = (static_cast<double>(kIconWidth) / size) * (static_cast<double>(kIconHeight) / size);
  std::uint8_t* out = rgba.data();
  for (const Span& row : rows) {
    for (const Span& column : columns) {
      double sum[3] = {0, 0, 0};
      for (int y = row.first; y <= row.last; ++y) {
        const double wy = row.weights[static_cast<std::size_t>(y - row.first)];
        for (int x = column.first; x <= column.last; ++x) {
          const double w = wy * column.weights[static_cast<std::size_t>(x - column.first)];
          const std::uint8_t index = pixels[y * 320 + kIconLeft + x];
          for (int c = 0; c < 3; ++c) {
            const int v = palette[index * 3 + c] & 0x3F;
            sum[c] += w * ((v << 2) | (v >> 4));
          }
        }
      }
      for (int c = 0; c < 3; ++c)
        *out++ = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / area), 0L, 255L));
      *out++ = 255;
    }
  }
  return rgba;
}

}  // namespace host
