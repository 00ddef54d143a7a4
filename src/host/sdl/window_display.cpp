// The window, and the choice of the path that draws the emulated display
// into it, made once by what the machine has: a GPU behind SDL's renderer,
// else X RENDER on an X11 window, else the plain framebuffer.
#include "host/sdl/window_display.h"

#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "assets/assets.h"
#include "host/common/icon.h"
#include "host/sdl/framebuffer_path.h"
#include "host/sdl/renderer_path.h"
#include "host/sdl/scaler.h"
#include "host/sdl/xrender_path.h"

namespace host {
namespace {

// The window icon's size: what window managers show in title bars and
// switchers, scaled by them as they need.
constexpr int kWindowIconSize = 64;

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
  return a.preset_row_scan == b.preset_row_scan && a.cursor_start == b.cursor_start && a.cursor_end == b.cursor_end &&
         a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         pc::text_blink_off(a.frame) == pc::text_blink_off(b.frame) &&
         pc::cursor_blink_on(a.frame) == pc::cursor_blink_on(b.frame) && a.text == b.text;
}

WindowDisplay::~WindowDisplay() { close(); }

void WindowDisplay::close() {
  if (drawing_) drawing_->close();
  drawing_.reset();
  if (window_) SDL_DestroyWindow(window_);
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
  if (gpu && (drawing_ = RendererPath::open(window_))) {
    path_ = Path::kRenderer;
  } else if ((drawing_ = XRenderPath::open(window_))) {
    path_ = Path::kXRender;
  } else {
    drawing_ = FramebufferPath::open(window_);
    path_ = Path::kFramebuffer;
  }
  return true;
}

int choose_full_screen_mode(const std::vector<SDL_DisplayMode>& modes, const SDL_DisplayMode& desktop) {
  int best = -1;
  auto key = [&](const SDL_DisplayMode& m) {
    struct Key {
      int off_rate;  // Hz from 70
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

void WindowDisplay::show(std::unique_ptr<pc::DisplayState>& frame) {
  if (have_frame_ && !dirty_ && looks_same(*frame, *shown_)) return;
  shown_.swap(frame);
  have_frame_ = true;
  repaint();
}

void WindowDisplay::invalidate() {
  dirty_ = true;
  if (drawing_) drawing_->window_changed();
}

void WindowDisplay::repaint() {
  if (!window_ || !drawing_ || !have_frame_) return;
  drawing_->draw(*shown_, dirty_);
  dirty_ = false;
}

}  // namespace host
