// A rectangle of pixels, and the smallest one that holds two.
#pragma once

#include <algorithm>

namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle that holds both (an empty one holds nothing).
inline Rect united(const Rect& a, const Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace host
