// The window drawn by SDL's renderer on a GPU, with sharp scaling: the
// frame goes into a texture, is prescaled by a whole number with nearest
// neighbour into a second one just larger than the window's 4:3 rectangle,
// and that is smoothed down into it (black bars around). Every frame is
// drawn whole: the GPU does the work.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/sdl/display_path.h"
#include "host/sdl/frame_pixels.h"

namespace host {

class RendererPath : public DisplayPath {
 public:
  // A path on the window's GPU renderer; null where SDL's renderer for it
  // would be software or cannot draw into textures.
  static std::unique_ptr<RendererPath> open(SDL_Window* window);
  ~RendererPath() override;

  void draw(const pc::DisplayState& frame, bool whole) override;
  void close() override;

 private:
  explicit RendererPath(SDL_Renderer* renderer) : renderer_(renderer) {}

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_texture_ = nullptr;  // the frame, nearest
  SDL_Texture* scaled_texture_ = nullptr;  // the frame prescaled, smoothed to the window
  int texture_w_ = 0, texture_h_ = 0, scaled_w_ = 0, scaled_h_ = 0;
  SDL_PixelFormat* texture_format_ = nullptr;
  FramePixels source_;
};

}  // namespace host
