#include "host/sdl/xrender_path.h"

#include "host/sdl/scaler.h"

namespace host {

std::unique_ptr<XRenderPath> XRenderPath::open(SDL_Window* window) {
  std::unique_ptr<XRenderPath> path(new XRenderPath(window));
  if (!path->xrender_.open(window)) return nullptr;
  return path;
}

void XRenderPath::draw(const pc::DisplayState& frame, bool whole) {
  const bool graphics = pc::is_graphics_mode(frame.mode);
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  const int source_w = graphics ? 320 : TextPage::kWidth, source_h = graphics ? 200 : TextPage::kLines;
  // The server keeps the source pixels between frames: only what changed
  // goes to it. A new source size, new colours, a mode change, a resize or
  // an expose send and draw all of it.
  const bool full = whole || drawn_.whole_needed(frame, window_w, window_h) || source_w != source_w_ ||
                    source_h != source_h_;
  if (source_w != source_w_ || source_h != source_h_) {
    source_w_ = source_h_ = 0;
    if (!xrender_.set_source(source_w, source_h)) return;
    source_w_ = source_w;
    source_h_ = source_h;
  }
  const Rect r = fit_four_by_three(window_w, window_h);
  const SDL_PixelFormat* format = xrender_.format();
  xrender_.begin();
  Rect area;
  if (graphics) {
    if (full) {
      source_.convert(frame, format);
      xrender_.upload(source_.picture(), 320, Rect{0, 0, 320, 200});
      area = r;
    } else {
      Rect changed;
      drawn_.picture_runs(frame, [&](int x, int y, int w) {
        source_.convert_run(frame, static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x), w);
        changed = united(changed, Rect{x, y, w, 1});
      });
      if (changed.w <= 0 || changed.h <= 0) return;
      xrender_.upload(source_.picture(), 320, changed);
      X11RenderOutput::window_span(changed.x, changed.w, 320, r.w, area.x, area.w);
      X11RenderOutput::window_span(changed.y, changed.h, 200, r.h, area.y, area.h);
      area.x += r.x;
      area.y += r.y;
    }
    xrender_.composite(0, 200, r, area);
  } else {
    source_.pack_dac(frame, format);
    TextPage& page = source_.page();
    const bool redrawn = page.update(frame, source_.dac());
    if (full) {
      xrender_.upload(page.pixels(), TextPage::kWidth, Rect{0, 0, TextPage::kWidth, TextPage::kLines});
    } else if (redrawn) {
      // The server's copy of the page follows ours: rows moved, then drawn.
      const auto& moved = page.rows_moved();
      for (unsigned i = 0; i < moved.size(); ++i) {
        const unsigned row = page.row_in_move_order(i);
        if (!moved[row]) continue;
        const int from = static_cast<int>(row) + page.moved_by();
        xrender_.copy_within(Rect{0, from * 16, TextPage::kWidth, 16}, 0, static_cast<int>(row) * 16);
      }
      const auto& rows = page.rows_drawn();
      for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (rows[static_cast<std::size_t>(row)]) {
          xrender_.upload(page.pixels(), TextPage::kWidth, Rect{0, row * 16, TextPage::kWidth, 16});
        }
      }
    } else if (!drawn_.preset_changed(frame)) {
      return;
    }
    // The preset row scan picks the 400 lines shown: the transform moves
    // the page, the server scales it.
    xrender_.composite(frame.preset_row_scan & 0x1F, TextPage::kVisibleLines, r, r);
  }
  if (full) {
    xrender_.clear_outside(window_w, window_h, r);
    drawn_.drawn_whole(frame, window_w, window_h);
  } else {
    drawn_.set_preset(frame);
  }
  xrender_.finish();
}

}  // namespace host
