// Fitting the VGA's 4:3 picture into a window and the plain framebuffer
// path's nearest-neighbour scaler. Pure pixel work, no SDL.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/rect.h"

namespace host {

// The largest 4:3 rectangle centred in a width x height area (a monitor's
// picture: the pixels are not square).
Rect fit_four_by_three(int width, int height);

// The whole-number prescale for sharp scaling on one axis: the smallest
// factor at which the source covers the destination (at least 1, at most 8),
// so the smooth step to the window only ever shrinks a little.
int prescale_factor(int source, int destination);

// A first window size for a desktop's usable area: the largest whole
// multiple of 320x240 that fits (640x480, 960x720, 1280x960, ...), so that
// mode 13h's columns come out even; an area smaller than 640x480 gets the
// largest 4:3 size inside it (320x240 at least); no known area, 960x720.
void initial_window_size(int usable_width, int usable_height, int& width, int& height);

// Nearest-neighbour scaling of 32-bit pixels into a rectangle of a target.
// The column map is computed once per size; each source row is expanded
// once and the rows that repeat it are copies.
class NearestScaler {
 public:
  // Scales src (src_w x src_h, src_pitch pixels a row) into dst (dst_pitch
  // pixels a row) at rect. Pixels of dst outside rect are not touched.
  void scale(const std::uint32_t* src, int src_w, int src_h, int src_pitch, std::uint32_t* dst, int dst_pitch,
             const Rect& rect);
  // As scale, for the source pixels inside part only: writes the
  // destination pixels that show them and returns their rectangle (empty
  // when part is empty or outside the source).
  Rect scale_part(const std::uint32_t* src, int src_w, int src_h, int src_pitch, std::uint32_t* dst, int dst_pitch,
                  const Rect& rect, const Rect& part);

 private:
  void prepare(int src_w, int src_h, const Rect& rect);

  int src_w_ = 0, src_h_ = 0;
  Rect rect_;
  std::vector<int> column_;  // source column of each destination column
  std::vector<int> row_;     // source row of each destination row
};

}  // namespace host
