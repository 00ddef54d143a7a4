// Drawing the emulated display into the window on one of two paths, chosen
// once by what the machine has: a GPU behind SDL's renderer, or not.
#include "host/sdl/window_display.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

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

// Pixels that differ less than this far apart are redrawn as one run.
constexpr int kRunGap = 16;

// Calls draw(x, w) for each run of pixels in which row differs from seen,
// and brings seen up to date.
template <class Pixel, class Draw>
void for_changed_runs(const Pixel* row, Pixel* seen, int width, Draw draw) {
  if (std::memcmp(row, seen, static_cast<std::size_t>(width) * sizeof(Pixel)) == 0) return;
  int x = 0;
  while (x < width) {
    while (x < width && row[x] == seen[x]) ++x;
    if (x == width) return;
    const int start = x;
    int end = x;  // one past the last differing pixel
    while (x < width && x - end < kRunGap) {
      if (row[x] != seen[x]) end = x + 1;
      ++x;
    }
    std::memcpy(seen + start, row + start, static_cast<std::size_t>(end - start) * sizeof(Pixel));
    draw(start, end - start);
  }
}

Rect united(const Rect& a, const Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

bool looks_same(const pc::DisplayState& a, const pc::DisplayState& b) {
  if (a.mode != b.mode || a.dac != b.dac) return false;
  if (pc::is_graphics_mode(a.mode)) return a.pixels == b.pixels;
  return a.preset_row_scan == b.preset_row_scan && a.cursor_start == b.cursor_start &&
         a.cursor_end == b.cursor_end && a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         pc::text_blink_off(a.frame) == pc::text_blink_off(b.frame) &&
         pc::cursor_blink_on(a.frame) == pc::cursor_blink_on(b.frame) && a.text == b.text;
}

WindowDisplay::~WindowDisplay() { close(); }

void WindowDisplay::close() {
  xrender_.close();
  if (texture_format_) SDL_FreeFormat(texture_format_);
  if (source_texture_) SDL_DestroyTexture(source_texture_);
  if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
  texture_format_ = nullptr;
  source_texture_ = scaled_texture_ = nullptr;
  renderer_ = nullptr;
  staging_ = nullptr;
  surface_ = nullptr;
  window_ = nullptr;
}

bool WindowDisplay::open(std::string& error) {
  const bool gpu = gpu_renderer_available();
  if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  int width = 0, height = 0;
  // Leave room for the window's title bar and frame.
  initial_window_size(usable.w, usable.h > 64 ? usable.h - 48 : usable.h, width, height);
  // Made hidden and shown once it has its icon, so that the desktop never
  // shows it without one.
  window_ = SDL_CreateWindow("bbstro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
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
  SDL_ShowWindow(window_);
  if (gpu && open_renderer()) {
    path_ = Path::kRenderer;
  } else if (xrender_.open(window_)) {
    path_ = Path::kXRender;
  } else {
    path_ = Path::kFramebuffer;
  }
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

int choose_full_screen_mode(const std::vector<SDL_DisplayMode>& modes, const SDL_DisplayMode& desktop) {
  int best = -1;
  auto key = [&](const SDL_DisplayMode& m) {
    struct Key {
      int off_rate;   // Hz from 70
      bool other_size;
      long area;
    };
    return Key{m.refresh_rate - 70, m.w != desktop.w || m.h != desktop.h, -static_cast<long>(m.w) * m.h};
  };
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const SDL_DisplayMode& m = modes[i];
    if (m.refresh_rate < 70 || m.refresh_rate > 75 || m.w < 640 || m.h < 480) continue;
    if (best >= 0) {
      const auto a = key(m), b = key(modes[static_cast<std::size_t>(best)]);
      if (std::tie(a.off_rate, a.other_size, a.area) >= std::tie(b.off_rate, b.other_size, b.area)) continue;
    }
    best = static_cast<int>(i);
  }
  return best;
}

void WindowDisplay::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  Uint32 flags = 0;
  if (!full) {
    // A 60 Hz desktop would show six frames of every seven: where the
    // display has a mode near 70 Hz, full screen switches to it.
    flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode desktop{};
    std::vector<SDL_DisplayMode> modes;
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
      for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back(m);
      }
    }
    const int chosen = choose_full_screen_mode(modes, desktop);
    if (chosen >= 0 && SDL_SetWindowDisplayMode(window_, &modes[static_cast<std::size_t>(chosen)]) == 0) {
      flags = SDL_WINDOW_FULLSCREEN;
    }
  }
  if (SDL_SetWindowFullscreen(window_, flags) != 0 && flags == SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  invalidate();
}

void WindowDisplay::show(const pc::DisplayState& frame) {
  if (have_frame_ && !dirty_ && looks_same(frame, *shown_)) return;
  *shown_ = frame;
  have_frame_ = true;
  repaint();
}

void WindowDisplay::show(std::unique_ptr<pc::DisplayState>& frame) {
  if (have_frame_ && !dirty_ && looks_same(*frame, *shown_)) return;
  shown_.swap(frame);
  have_frame_ = true;
  repaint();
}

void WindowDisplay::pack_dac(const pc::DisplayState& frame, const SDL_PixelFormat* format) {
  for (int i = 0; i < 256; ++i) {
    dac_packed_[static_cast<std::size_t>(i)] =
        pack_rgb(format, pc::dac_to_8bit(frame.dac[3 * i]), pc::dac_to_8bit(frame.dac[3 * i + 1]),
                 pc::dac_to_8bit(frame.dac[3 * i + 2]));
  }
}

void WindowDisplay::convert(const pc::DisplayState& frame, const SDL_PixelFormat* format) {
  pack_dac(frame, format);
  if (pc::is_graphics_mode(frame.mode)) {
    source_w_ = source_pitch_ = 320;
    source_h_ = 200;
    source_.resize(64000);
    for (int i = 0; i < 64000; ++i) {
      source_[static_cast<std::size_t>(i)] = dac_packed_[frame.pixels[static_cast<std::size_t>(i)]];
    }
    source_pixels_ = source_.data();
  } else {
    page_.update(frame, dac_packed_);
    source_w_ = source_pitch_ = TextPage::kWidth;
    source_h_ = TextPage::kVisibleLines;
    source_pixels_ = page_.visible(frame);
  }
}

void WindowDisplay::repaint() {
  if (!window_ || !have_frame_) return;
  if (path_ == Path::kRenderer) {
    draw_renderer();
  } else if (path_ == Path::kXRender) {
    draw_xrender();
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
  SDL_UpdateTexture(source_texture_, nullptr, source_pixels_, source_pitch_ * 4);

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

void WindowDisplay::draw_xrender() {
  const pc::DisplayState& frame = *shown_;
  const bool graphics = pc::is_graphics_mode(frame.mode);
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  const int source_w = graphics ? 320 : TextPage::kWidth, source_h = graphics ? 200 : TextPage::kLines;
  // The server keeps the source pixels between frames: only what changed
  // goes to it. A new source size, new colours, a mode change, a resize or
  // an expose send and draw all of it.
  bool full = dirty_ || graphics != drawn_graphics_ || (graphics && frame.dac != drawn_dac_) ||
              window_w != drawn_w_ || window_h != drawn_h_ || source_w != xrender_source_w_ ||
              source_h != xrender_source_h_;
  if (source_w != xrender_source_w_ || source_h != xrender_source_h_) {
    xrender_source_w_ = xrender_source_h_ = 0;
    if (!xrender_.set_source(source_w, source_h)) return;
    xrender_source_w_ = source_w;
    xrender_source_h_ = source_h;
  }
  const Rect r = fit_four_by_three(window_w, window_h);
  const SDL_PixelFormat* format = xrender_.format();
  xrender_.begin();
  Rect area;
  if (graphics) {
    if (full) {
      convert(frame, format);
      xrender_.upload(source_.data(), 320, Rect{0, 0, 320, 200});
      drawn_pixels_ = frame.pixels;
      area = r;
    } else {
      Rect changed;
      for (int y = 0; y < 200; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * 320;
        for_changed_runs(&frame.pixels[at], &drawn_pixels_[at], 320, [&](int x, int w) {
          for (int i = x; i < x + w; ++i) {
            source_[at + static_cast<std::size_t>(i)] = dac_packed_[frame.pixels[at + static_cast<std::size_t>(i)]];
          }
          changed = united(changed, Rect{x, y, w, 1});
        });
      }
      if (changed.w <= 0 || changed.h <= 0) return;
      xrender_.upload(source_.data(), 320, changed);
      X11RenderOutput::window_span(changed.x, changed.w, 320, r.w, area.x, area.w);
      X11RenderOutput::window_span(changed.y, changed.h, 200, r.h, area.y, area.h);
      area.x += r.x;
      area.y += r.y;
    }
    xrender_.composite(0, 200, r, area);
  } else {
    pack_dac(frame, format);
    const bool redrawn = page_.update(frame, dac_packed_);
    if (full) {
      xrender_.upload(page_.pixels(), TextPage::kWidth, Rect{0, 0, TextPage::kWidth, TextPage::kLines});
    } else if (redrawn) {
      // The server's copy of the page follows ours: rows moved, then drawn.
      const auto& moved = page_.rows_moved();
      for (unsigned i = 0; i < moved.size(); ++i) {
        const unsigned row = page_.row_in_move_order(i);
        if (!moved[row]) continue;
        const int from = static_cast<int>(row) + page_.moved_by();
        xrender_.copy_within(Rect{0, from * 16, TextPage::kWidth, 16}, 0, static_cast<int>(row) * 16);
      }
      const auto& rows = page_.rows_drawn();
      for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (rows[static_cast<std::size_t>(row)]) {
          xrender_.upload(page_.pixels(), TextPage::kWidth, Rect{0, row * 16, TextPage::kWidth, 16});
        }
      }
    } else if (frame.preset_row_scan == drawn_preset_) {
      return;
    }
    // The preset row scan picks the 400 lines shown: the transform moves
    // the page, the server scales it.
    xrender_.composite(frame.preset_row_scan & 0x1F, TextPage::kVisibleLines, r, r);
  }
  if (full) xrender_.clear_outside(window_w, window_h, r);
  xrender_.finish();
  drawn_graphics_ = graphics;
  drawn_dac_ = frame.dac;
  drawn_preset_ = frame.preset_row_scan;
  drawn_w_ = window_w;
  drawn_h_ = window_h;
}

void WindowDisplay::keep_text_on_screen() {
  on_screen_.resize(static_cast<std::size_t>(source_w_) * static_cast<std::size_t>(source_h_));
  for (int y = 0; y < source_h_; ++y) {
    std::memcpy(&on_screen_[static_cast<std::size_t>(y * source_w_)],
                source_pixels_ + static_cast<std::ptrdiff_t>(y) * source_pitch_, static_cast<std::size_t>(source_w_) * 4);
  }
}

void WindowDisplay::draw_framebuffer() {
  bool full = dirty_;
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
    full = true;
  }
  SDL_Surface* target = staging_ ? staging_ : surface_;
  const pc::DisplayState& frame = *shown_;
  const bool graphics = pc::is_graphics_mode(frame.mode);
  // Only what changed since the frame before is converted, scaled and sent,
  // run by run: in the graphics show the dots and the bolt; after a resize,
  // an expose, a mode change or new colours, all of it.
  if (graphics != drawn_graphics_ || (graphics && frame.dac != drawn_dac_)) full = true;
  const Rect r = fit_four_by_three(target->w, target->h);
  std::uint32_t* out = static_cast<std::uint32_t*>(target->pixels);
  const int out_pitch = target->pitch / 4;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  Rect drawn;
  if (full) {
    convert(frame, target->format);
    drawn = scaler_.scale_part(source_pixels_, source_w_, source_h_, source_pitch_, out, out_pitch, r,
                               Rect{0, 0, source_w_, source_h_});
    drawn_graphics_ = graphics;
    drawn_dac_ = frame.dac;
    if (graphics) {
      drawn_pixels_ = frame.pixels;
    } else {
      keep_text_on_screen();
    }
  } else if (graphics) {
    for (int y = 0; y < 200; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * 320;
      for_changed_runs(&frame.pixels[at], &drawn_pixels_[at], 320, [&](int x, int w) {
        for (int i = x; i < x + w; ++i) source_[at + static_cast<std::size_t>(i)] = dac_packed_[frame.pixels[at + static_cast<std::size_t>(i)]];
        drawn = united(drawn, scaler_.scale_part(source_pixels_, 320, 200, 320, out, out_pitch, r, Rect{x, y, w, 1}));
      });
    }
  } else {
    pack_dac(frame, target->format);
    const bool redrawn = page_.update(frame, dac_packed_);
    source_pixels_ = page_.visible(frame);
    if (frame.preset_row_scan != drawn_preset_) {
      // The text screen's scrolling moves every line: all of it, and no copy
      // kept of what it shows.
      drawn = scaler_.scale_part(source_pixels_, source_w_, source_h_, source_pitch_, out, out_pitch, r,
                                 Rect{0, 0, source_w_, source_h_});
      on_screen_.clear();
    } else if (redrawn && on_screen_.empty()) {
      drawn = scaler_.scale_part(source_pixels_, source_w_, source_h_, source_pitch_, out, out_pitch, r,
                                 Rect{0, 0, source_w_, source_h_});
      keep_text_on_screen();
    } else if (redrawn) {
      for (int y = 0; y < source_h_; ++y) {
        for_changed_runs(source_pixels_ + static_cast<std::ptrdiff_t>(y) * source_pitch_,
                         &on_screen_[static_cast<std::size_t>(y * source_w_)], source_w_, [&](int x, int w) {
                           drawn = united(drawn, scaler_.scale_part(source_pixels_, source_w_, source_h_,
                                                                    source_pitch_, out, out_pitch, r,
                                                                    Rect{x, y, w, 1}));
                         });
      }
    }
  }
  drawn_preset_ = frame.preset_row_scan;
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (drawn.w <= 0 || drawn.h <= 0) return;
  SDL_Rect area{drawn.x, drawn.y, drawn.w, drawn.h};
  if (staging_) {
    SDL_Rect to = area;
    SDL_BlitSurface(staging_, &area, surface_, &to);
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
}

}  // namespace host
