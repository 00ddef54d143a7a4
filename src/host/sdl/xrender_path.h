// The window drawn by the X server: the display's own pixels go to a
// pixmap on the server (only what changed, ChangedRuns for mode 13h, the
// text page's rows for text), and X RENDER scales them into the window
// with nearest neighbour (X11RenderOutput). Taken where there is no GPU
// for SDL's renderer and the window is on X11.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/common/changed_runs.h"
#include "host/sdl/display_path.h"
#include "host/sdl/frame_pixels.h"
#include "host/sdl/x11_render.h"

namespace host {

class XRenderPath : public DisplayPath {
 public:
  // A path on the window's X11 connection; null where the window is not
  // on X11 or the server lacks what RENDER scaling needs.
  static std::unique_ptr<XRenderPath> open(SDL_Window* window);

  void draw(const pc::DisplayState& frame, bool whole) override;
  void close() override { xrender_.close(); }
  unsigned long server_waits() const override { return xrender_.waits(); }

 private:
  explicit XRenderPath(SDL_Window* window) : window_(window) {}

  SDL_Window* window_;
  X11RenderOutput xrender_;
  // The size of the server's source pixmap.
  int source_w_ = 0, source_h_ = 0;
  FramePixels source_;
  ChangedRuns drawn_;
};

}  // namespace host
