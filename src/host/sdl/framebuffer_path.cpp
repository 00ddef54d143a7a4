/*
 * Draws frames into a 32-bit surface and sends the touched area to the window. A draw fetches the
 * target if there is none, converts and scales either everything or the changed runs, unites the
 * rectangles the scaler wrote, and hands that area to the sending step. A resize only clears the
 * target pointer, so the next draw fetches a new one and repaints in full. The record of what was
 * last drawn must follow each draw, because the next one is compared with it.
 */
#include "host/sdl/framebuffer_path.h"

#include <cstdio>

namespace host {

std::unique_ptr<FramebufferPath> FramebufferPath::open(SDL_Window* window) {
  return std::unique_ptr<FramebufferPath>(new FramebufferPath(window));
}

std::unique_ptr<FramebufferPath> FramebufferPath::open_on_renderer(SDL_Window* window, std::string& error) {
  std::unique_ptr<FramebufferPath> path(new FramebufferPath(window));
  path->renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!path->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  return path;
}

FramebufferPath::~FramebufferPath() { close(); }

// May run twice, as the destructor calls it too: each pointer is nulled once released. The texture
// goes before its renderer, since SDL destroys a renderer's textures with it. The window's surface
// belongs to SDL and is not freed. With window_ null, a later draw finds no target and returns.
void FramebufferPath::close() {
  if (staging_) SDL_FreeSurface(staging_);
  if (canvas_) SDL_FreeSurface(canvas_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  staging_ = canvas_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  surface_ = target_ = nullptr;
  window_ = nullptr;
}

bool FramebufferPath::fetch_target() {
  if (!window_) return false;
  if (renderer_) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    // Canvas and texture are made as a pair at one size and kept while the output size stays the
    // same, so an expose without a resize allocates nothing.
    if (!canvas_ || canvas_->w != w || canvas_->h != h) {
      if (canvas_) SDL_FreeSurface(canvas_);
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      canvas_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!canvas_) return false;
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return false;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // a copy, not a blend
    }
    target_ = canvas_;
  } else {
    // SDL invalidates this surface when the window is resized, so it is asked for at each fetch
    // and not kept from the last one.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) {
      // Wayland gives none while SDL's framebuffer acceleration is off.
      // SDL's software renderer would draw into that surface too, so any
      // renderer SDL has is asked for: on Wayland without a GPU, OpenGL on
      // Mesa's CPU rasteriser.
      if (surface_missing_) return false;
      // Copied now, because the renderer call below can overwrite SDL's error text.
      const std::string no_surface = SDL_GetError();
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (!renderer_) {
        std::fprintf(stderr, "bbstro: the window cannot be drawn into: no window surface (%s) and no renderer (%s)\n",
                     no_surface.c_str(), SDL_GetError());
        surface_missing_ = true;
        return false;
      }
      // Recurses once at most: renderer_ is set now, so the second call takes the canvas branch.
      return fetch_target();
    }
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    if (surface_->format->BytesPerPixel != 4) {
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return false;
    }
    target_ = staging_ ? staging_ : surface_;
  }
  // Black for the bars outside the 4:3 rectangle: a 1920x1080 target has a 1440x1080 picture and
  // 240 columns over at each side.
  SDL_FillRect(target_, nullptr, SDL_MapRGB(target_->format, 0, 0, 0));
  return true;
}

void FramebufferPath::draw(const pc::DisplayState& frame, bool whole) {
  bool full = whole;
  if (!target_) {
    if (!fetch_target()) {
      target_ = nullptr;
      return;
    }
    // A newly fetched target is black, so changed runs alone would leave the rest of the picture
    // missing.
    full = true;
  }
  SDL_Surface* target = target_;
  const bool graphics = pc::is_graphics_mode(frame.mode);
  // Only what changed since the frame before is converted, scaled and sent,
  // run by run: in the graphics show the dots and the bolt; after a resize,
  // an expose, a mode change or new colours, all of it.
  if (drawn_.whole_needed(frame, target->w, target->h)) full = true;
  const Rect r = fit_four_by_three(target->w, target->h);
  std::uint32_t* out = static_cast<std::uint32_t*>(target->pixels);
  // SDL's pitch is in bytes, the scaler's in pixels: 5120 bytes a row are 1280 pixels.
  const int out_pitch = target->pitch / 4;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  Rect drawn;
  if (full) {
    source_.convert(frame, target->format);
    drawn = scaler_.scale_part(source_.pixels(), source_.width(), source_.height(), source_.pitch(), out, out_pitch,
                               r, Rect{0, 0, source_.width(), source_.height()});
    drawn_.drawn_whole(frame, target->w, target->h);
    if (!graphics) drawn_.keep_lines(source_.pixels(), source_.width(), source_.height(), source_.pitch());
  } else if (graphics) {
    // Runs are converted through the DAC table of an earlier full draw, which holds because new
    // colours force one. A run at x = 5, y = 10 starts at pixel 10 * 320 + 5 = 3205.
    drawn_.picture_runs(frame, [&](int x, int y, int w) {
      source_.convert_run(frame, static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x), w);
      drawn = united(drawn, scaler_.scale_part(source_.picture(), 320, 200, 320, out, out_pitch, r, Rect{x, y, w, 1}));
    });
  } else {
    source_.pack_dac(frame, target->format);
    // The page must be up to date before its visible lines are taken and compared below.
    const bool redrawn = source_.page().update(frame, source_.dac());
    source_.show_text_lines(frame);
    const std::uint32_t* lines = source_.pixels();
    const int w = source_.width(), h = source_.height(), pitch = source_.pitch();
    if (drawn_.preset_changed(frame)) {
      // The text screen's scrolling moves every line: all of it, and no copy
      // kept of what it shows.
      drawn = scaler_.scale_part(lines, w, h, pitch, out, out_pitch, r, Rect{0, 0, w, h});
      drawn_.forget_lines();
    } else if (redrawn && !drawn_.have_lines()) {
      drawn = scaler_.scale_part(lines, w, h, pitch, out, out_pitch, r, Rect{0, 0, w, h});
      drawn_.keep_lines(lines, w, h, pitch);
    } else if (redrawn) {
      drawn_.line_runs(lines, pitch, [&](int x, int y, int run) {
        drawn = united(drawn, scaler_.scale_part(lines, w, h, pitch, out, out_pitch, r, Rect{x, y, run, 1}));
      });
    }
    // Stored after the comparison above; set earlier, it would hide the change from
    // preset_changed.
    drawn_.set_preset(frame);
  }
  // Unlocked before show, as SDL does not allow a blit from a locked surface.
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (drawn.w <= 0 || drawn.h <= 0) return;
  show(SDL_Rect{drawn.x, drawn.y, drawn.w, drawn.h}, full);
}

void FramebufferPath::show(const SDL_Rect& area, bool full) {
  if (renderer_) {
    if (!texture_) return;
    const SDL_Rect whole{0, 0, canvas_->w, canvas_->h};
    // The source pointer must start at the sent rectangle's first pixel: with a pitch of 2560, an
    // area at x = 10, y = 2 starts 2 * 2560 + 40 = 5160 bytes in.
    const SDL_Rect& sent = full ? whole : area;
    const auto* pixels = static_cast<const std::uint8_t*>(canvas_->pixels) +
                         static_cast<std::ptrdiff_t>(sent.y) * canvas_->pitch +
                         static_cast<std::ptrdiff_t>(sent.x) * 4;
    SDL_UpdateTexture(texture_, &sent, pixels, canvas_->pitch);
    // The whole texture is copied even after a partial update, since SDL does not promise that the
    // back buffer keeps its contents after a present.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  if (staging_) {
    // Copies, because SDL_BlitSurface writes the clipped rectangle back into its destination
    // argument, and area is still needed below.
    SDL_Rect from = area, to = area;
    SDL_BlitSurface(staging_, &from, surface_, &to);
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
}

}  // namespace host
