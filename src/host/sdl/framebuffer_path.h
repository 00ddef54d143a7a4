// The window drawn by us, without a GPU or the X server's scaling: the
// frame is converted and scaled with nearest neighbour (NearestScaler) into
// the window's framebuffer, only the runs of pixels that changed
// (ChangedRuns), and only the area they cover is sent on.
//
// The framebuffer is the window's own surface where SDL offers one (X11,
// the dummy driver). Wayland gives none while SDL's framebuffer
// acceleration is off (and it is, where there is no GPU): there the path
// draws the same pixels into a surface of its own, the size of the window,
// and SDL's renderer (whichever it has, on the CPU) copies the changed area
// into a texture and shows it one to one, so the picture stays as sharp.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/common/changed_runs.h"
#include "host/sdl/display_path.h"
#include "host/sdl/frame_pixels.h"
#include "host/sdl/scaler.h"

namespace host {

class FramebufferPath : public DisplayPath {
 public:
  // A path on the window's surface, or on a renderer where the window
  // turns out to have no surface: that is found at the first drawing, when
  // the surface is fetched (at the window's size by then), so that it is
  // not made for a size the window leaves before anything is drawn.
  static std::unique_ptr<FramebufferPath> open(SDL_Window* window);
  // A path on a renderer of the window's, surface or not; null with error
  // set where SDL has no renderer for it.
  static std::unique_ptr<FramebufferPath> open_on_renderer(SDL_Window* window, std::string& error);
  ~FramebufferPath() override;

  void draw(const pc::DisplayState& frame, bool whole) override;
  void window_changed() override { target_ = nullptr; }
  void close() override;
  // Whether the picture goes through SDL's renderer (the window had no
  // surface).
  bool through_renderer() const { return renderer_ != nullptr; }

 private:
  explicit FramebufferPath(SDL_Window* window) : window_(window) {}
  // Makes target_ the surface to scale into: the window's (or a 32-bit
  // staging copy of it), or the renderer's canvas at the window's size.
  bool fetch_target();
  // Sends area of target_ to the screen: all of it when full.
  void show(const SDL_Rect& area, bool full);

  SDL_Window* window_;
  SDL_Surface* target_ = nullptr;   // what the scaler draws into, fetched again after a resize
  SDL_Surface* surface_ = nullptr;  // the window's surface, without a renderer
  SDL_Surface* staging_ = nullptr;  // a 32-bit surface when the window's is not
  // Without a window surface: the renderer, the texture it shows and the
  // canvas the texture is filled from, all at the renderer's output size.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
  bool surface_missing_ = false;  // neither a surface nor a renderer: said once
  NearestScaler scaler_;
  FramePixels source_;
  ChangedRuns drawn_;
};

}  // namespace host
