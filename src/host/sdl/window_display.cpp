// Drawing the emulated display into the window on one of two paths, chosen
// once by what the machine has: a GPU behind SDL's renderer, or not.
#include "host/sdl/window_display.h"

#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "assets/assets.h"
#include "host/common/icon.h"

namespace host {
namespace {

// The window icon's size: what window managers show in title bars and
// switchers, scaled by them as they need.
constexpr int kWindowIconSize = 64;

inline std::uint32_t pack_rgb(const SDL_PixelFormat* f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r >> f->Rloss) << f->Rshift) |
         (static_cast<std::uint32_t>(g >> f->Gloss) << f->Gshift) |
         (static_cast<std::uint32_t>(b >> f->Bloss) << f->Bshift) | f->Amask;
}

// True when SDL's renderer would draw on a GPU. Without a render node there
// is none (Xvfb, a remote X display) and the probe's cost (loading the GL
// stack) is saved; with one, the GL driver is asked by name, since Mesa's
// software rasterisers pass for accelerated renderers.
bool gpu_renderer_available() {
  if (std::getenv("SDL_RENDER_DRIVER")) return true;  // the user chose a renderer
  bool render_node = false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) render_node = true;
  }
  if (!render_node) return false;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  bool gpu = false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER)) : nullptr;
    gpu = name && !std::strstr(name, "llvmpipe") && !std::strstr(name, "softpipe") &&
          !std::strstr(name, "Software") && !std::strstr(name, "SWR");
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return gpu;
}

}  // namespace

bool looks_same(const pc::DisplayState& a, const pc::DisplayState& b) {
  if (a.mode != b.mode || a.dac != b.dac) return false;
  if (pc::is_graphics_mode(a.mode)) return a.pixels == b.pixels;
  return a.preset_row_scan == b.preset_row_scan && a.cursor_start == b.cursor_start &&
         a.cursor_end == b.cursor_end && a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         (a.frame / 16) % 2 == (b.frame / 16) % 2 && (a.frame / 8) % 2 == (b.frame / 8) % 2 && a.text == b.text;
}

WindowDisplay::~WindowDisplay() {
  if (texture_format_) SDL_FreeFormat(texture_format_);
  if (source_texture_) SDL_DestroyTexture(source_texture_);
  if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
}

bool WindowDisplay::open(std::string& error) {
  const bool gpu = gpu_renderer_available();
  if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  int width = 0, height = 0;
  // Leave room for the window's title bar and frame.
  initial_window_size(usable.w, usable.h > 64 ? usable.h - 48 : usable.h, width, height);
  window_ = SDL_CreateWindow("bbstro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);
  // The icon in the task bar and the window switcher: the picture's middle.
  std::vector<std::uint8_t> icon =
      picture_icon(Picture + kPicturePaletteOffset, Picture + kPicturePixelsOffset, kWindowIconSize);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kWindowIconSize, kWindowIconSize, 32,
                                                                kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  path_ = gpu && open_renderer() ? Path::kRenderer : Path::kFramebuffer;
  return true;
}

bool WindowDisplay::open_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
      !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }
  texture_format_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  return texture_format_ != nullptr;
}

void WindowDisplay::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  invalidate();
}

void WindowDisplay::show(const pc::DisplayState& frame) {
  if (have_frame_ && !dirty_ && looks_same(frame, *shown_)) return;
  *shown_ = frame;
  have_frame_ = true;
  repaint();
}

void WindowDisplay::convert(const pc::DisplayState& frame, const SDL_PixelFormat* format) {
  if (pc::is_graphics_mode(frame.mode)) {
    source_w_ = 320;
    source_h_ = 200;
    std::uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      lut[i] = pack_rgb(format, pc::dac_to_8bit(frame.dac[3 * i]), pc::dac_to_8bit(frame.dac[3 * i + 1]),
                    pc::dac_to_8bit(frame.dac[3 * i + 2]));
    }
    source_.resize(64000);
    for (int i = 0; i < 64000; ++i) source_[static_cast<std::size_t>(i)] = lut[frame.pixels[static_cast<std::size_t>(i)]];
  } else {
    pc::render_text(frame, text_);
    source_w_ = text_.width;
    source_h_ = text_.height;
    const std::size_t n = static_cast<std::size_t>(source_w_) * static_cast<std::size_t>(source_h_);
    source_.resize(n);
    // A text frame has at most 16 colours, in long runs: pack each run once.
    const std::uint8_t* p = text_.rgb.data();
    std::uint32_t last_rgb = 0xFFFFFFFF, last_pixel = 0;
    for (std::size_t i = 0; i < n; ++i, p += 3) {
      const std::uint32_t rgb = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
      if (rgb != last_rgb) {
        last_rgb = rgb;
        last_pixel = pack_rgb(format, p[0], p[1], p[2]);
      }
      source_[i] = last_pixel;
    }
  }
}

void WindowDisplay::repaint() {
  if (!window_ || !have_frame_) return;
  if (path_ == Path::kRenderer) {
    draw_renderer();
  } else {
    draw_framebuffer();
  }
  dirty_ = false;
}

void WindowDisplay::draw_renderer() {
  convert(*shown_, texture_format_);
  if (!source_texture_ || texture_w_ != source_w_ || texture_h_ != source_h_) {
    if (source_texture_) SDL_DestroyTexture(source_texture_);
    source_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        source_w_, source_h_);
    if (!source_texture_) return;
    SDL_SetTextureScaleMode(source_texture_, SDL_ScaleModeNearest);
    texture_w_ = source_w_;
    texture_h_ = source_h_;
  }
  SDL_UpdateTexture(source_texture_, nullptr, source_.data(), source_w_ * 4);

  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect r = fit_four_by_three(out_w, out_h);
  const int sw = source_w_ * prescale_factor(source_w_, r.w);
  const int sh = source_h_ * prescale_factor(source_h_, r.h);
  if (!scaled_texture_ || scaled_w_ != sw || scaled_h_ != sh) {
    if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
    scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
    if (scaled_texture_) SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
    scaled_w_ = sw;
    scaled_h_ = sh;
  }
  const SDL_Rect dest{r.x, r.y, r.w, r.h};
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

void WindowDisplay::draw_framebuffer() {
  if (!surface_) {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return;
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    if (surface_->format->BytesPerPixel != 4) {
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return;
    }
    SDL_Surface* target = staging_ ? staging_ : surface_;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  }
  SDL_Surface* target = staging_ ? staging_ : surface_;
  convert(*shown_, target->format);
  const Rect r = fit_four_by_three(target->w, target->h);
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  scaler_.scale(source_.data(), source_w_, source_h_, source_w_, static_cast<std::uint32_t*>(target->pixels),
                target->pitch / 4, r);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (staging_) SDL_BlitSurface(staging_, nullptr, surface_, nullptr);
  const SDL_Rect area{r.x, r.y, r.w, r.h};
  if (dirty_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
}

}  // namespace host
