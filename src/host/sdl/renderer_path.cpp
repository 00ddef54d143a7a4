/*
 * Each draw runs two passes: the converted frame is uploaded to a texture of its own size and
 * copied into a larger render target, which is then copied into the window. Both textures are kept
 * between draws and remade only when their sizes change. A path exists only if opening succeeded,
 * and once closed it ignores further draws.
 */
#include "host/sdl/renderer_path.h"

#include "host/sdl/scaler.h"

namespace host {

std::unique_ptr<RendererPath> RendererPath::open(SDL_Window* window) {
  // No vsync: the show's thread draws, and a present that waited for the
  // display's refresh would hold up the next retrace. Each frame is shown
  // as it is finished, as on the other paths.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) return nullptr;
  // The path owns the renderer from here, so each early return below destroys it through the
  // destructor.
  std::unique_ptr<RendererPath> path(new RendererPath(renderer));
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
      !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
    return nullptr;
  }
  path->texture_format_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  if (!path->texture_format_) return nullptr;
  return path;
}

RendererPath::~RendererPath() { close(); }

// Textures go before the renderer, since destroying a renderer frees its textures too. The nulled
// pointers make a second call harmless: WindowDisplay closes the path and then destroys it, which
// closes it again.
void RendererPath::close() {
  if (texture_format_) SDL_FreeFormat(texture_format_);
  if (source_texture_) SDL_DestroyTexture(source_texture_);
  if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_format_ = nullptr;
  source_texture_ = scaled_texture_ = nullptr;
  renderer_ = nullptr;
}

void RendererPath::draw(const pc::DisplayState& frame, bool) {
  if (!renderer_) return;
  source_.convert(frame, texture_format_);
  const int source_w = source_.width(), source_h = source_.height();
  if (!source_texture_ || texture_w_ != source_w || texture_h_ != source_h) {
    if (source_texture_) SDL_DestroyTexture(source_texture_);
    source_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, source_w, source_h);
    if (!source_texture_) return;
    SDL_SetTextureScaleMode(source_texture_, SDL_ScaleModeNearest);
    texture_w_ = source_w;
    texture_h_ = source_h;
  }
  // SDL wants the pitch in bytes; the source counts it in 32-bit pixels.
  SDL_UpdateTexture(source_texture_, nullptr, source_.pixels(), source_.pitch() * 4);

  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect r = fit_four_by_three(out_w, out_h);
  // A 320x200 source in a 960x720 rectangle gets factors 3 and 4, so the target is 960x800 and
  // only its height shrinks.
  const int sw = source_w * prescale_factor(source_w, r.w);
  const int sh = source_h * prescale_factor(source_h, r.h);
  if (!scaled_texture_ || scaled_w_ != sw || scaled_h_ != sh) {
    if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
    scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
    if (scaled_texture_) SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
    scaled_w_ = sw;
    scaled_h_ = sh;
  }
  const SDL_Rect dest{r.x, r.y, r.w, r.h};
  // If the target could not be made, the source texture is stretched straight to the window.
  if (scaled_texture_) {
    SDL_SetRenderTarget(renderer_, scaled_texture_);
    SDL_RenderCopy(renderer_, source_texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, scaled_texture_ ? scaled_texture_ : source_texture_, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

}  // namespace host
