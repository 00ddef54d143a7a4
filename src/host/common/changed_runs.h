// What a host has on screen, kept to find what a new frame changes:
// whether the frame must be drawn whole (nothing drawn yet, a mode change,
// new colours for a picture, another target size), and otherwise the runs
// of pixels that differ from the ones drawn, row by row, or the box around
// them. The window's framebuffer and X RENDER paths and the page share it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/common/rect.h"
#include "platform/display.h"

namespace host {

// Calls draw(x, w) for each run of pixels in which row differs from seen,
// and brings seen up to date. Differing pixels less than run_gap apart are
// one run.
template <class Pixel, class Draw>
void for_changed_runs(const Pixel* row, Pixel* seen, int width, Draw draw, int run_gap) {
  if (std::memcmp(row, seen, static_cast<std::size_t>(width) * sizeof(Pixel)) == 0) return;
  int x = 0;
  while (x < width) {
    while (x < width && row[x] == seen[x]) ++x;
    if (x == width) return;
    const int start = x;
    int end = x;  // one past the last differing pixel
    while (x < width && x - end < run_gap) {
      if (row[x] != seen[x]) end = x + 1;
      ++x;
    }
    std::memcpy(seen + start, row + start, static_cast<std::size_t>(end - start) * sizeof(Pixel));
    draw(start, end - start);
  }
}

class ChangedRuns {
 public:
  // Pixels that differ less than this far apart are redrawn as one run.
  static constexpr int kRunGap = 16;

  // Whether frame must be drawn whole into a target of this size.
  bool whole_needed(const pc::DisplayState& frame, int target_w, int target_h) const {
    const bool graphics = pc::is_graphics_mode(frame.mode);
    return !drawn_ || graphics != graphics_ || (graphics && frame.dac != dac_) || target_w != target_w_ ||
           target_h != target_h_;
  }
  // frame was drawn whole at that size: its mode, colours, preset row scan
  // and (mode 13h) pixels are kept. A text frame's lines are kept apart
  // (keep_lines), or not at all.
  void drawn_whole(const pc::DisplayState& frame, int target_w, int target_h) {
    drawn_ = true;
    graphics_ = pc::is_graphics_mode(frame.mode);
    dac_ = frame.dac;
    if (graphics_) pixels_ = frame.pixels;
    preset_ = frame.preset_row_scan;
    target_w_ = target_w;
    target_h_ = target_h;
  }
  // Mode 13h, after drawn_whole: calls draw(x, y, w) for each run of pixels
  // in which frame differs from what was drawn, row by row from the top,
  // and keeps frame's pixels.
  template <class Draw>
  void picture_runs(const pc::DisplayState& frame, Draw draw) {
    for (int y = 0; y < 200; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * 320;
      for_changed_runs(
          &frame.pixels[at], &pixels_[at], 320, [&](int x, int w) { draw(x, y, w); }, kRunGap);
    }
  }

  // Mode 13h, after drawn_whole: the box around the pixels in which frame
  // differs from what was drawn (empty when none does), keeping frame's
  // pixels.
  Rect picture_box(const pc::DisplayState& frame) {
    Rect box;
    picture_runs(frame, [&](int x, int y, int w) { box = united(box, Rect{x, y, w, 1}); });
    return box;
  }

  // What is on screen is no longer known (a text frame drawn without this):
  // the next frame is drawn whole.
  void forget() { drawn_ = false; }

  // The preset row scan of the last text frame drawn (the text screen's
  // scrolling), for paths that draw a change of it their own way.
  bool preset_changed(const pc::DisplayState& frame) const { return frame.preset_row_scan != preset_; }
  void set_preset(const pc::DisplayState& frame) { preset_ = frame.preset_row_scan; }

  // A copy of 32-bit lines as drawn (a text frame's visible lines), to
  // compare the next ones with: kept, dropped (while every frame redraws
  // them all anyway), and whether there is one.
  void keep_lines(const std::uint32_t* pixels, int width, int height, int pitch);
  void forget_lines() { lines_.clear(); }
  bool have_lines() const { return !lines_.empty(); }
  // Calls draw(x, y, w) for each run of pixels in which the lines (of the
  // size kept) differ from the copy, and brings the copy up to date.
  template <class Draw>
  void line_runs(const std::uint32_t* pixels, int pitch, Draw draw) {
    for (int y = 0; y < lines_h_; ++y) {
      for_changed_runs(
          pixels + static_cast<std::ptrdiff_t>(y) * pitch,
          &lines_[static_cast<std::size_t>(y) * static_cast<std::size_t>(lines_w_)], lines_w_,
          [&](int x, int w) { draw(x, y, w); }, kRunGap);
    }
  }

 private:
  bool drawn_ = false;
  bool graphics_ = false;
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, 64000> pixels_{};
  std::uint8_t preset_ = 0;
  int target_w_ = 0, target_h_ = 0;
  std::vector<std::uint32_t> lines_;  // empty while the text scrolls
  int lines_w_ = 0, lines_h_ = 0;
};

}  // namespace host
