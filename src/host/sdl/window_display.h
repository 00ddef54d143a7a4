// The window's picture: the emulated display drawn into an SDL window at
// 4:3, by the hardware renderer with sharp scaling (whole-number prescale,
// then a smooth step) or, where the renderer would be software anyway, by
// the X server's RENDER scaling of the display's own pixels, or where that
// is missing too (no X11, an old server), by the plain framebuffer with our
// nearest-neighbour scaler.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/scaler.h"
#include "host/sdl/text_page.h"
#include "host/sdl/x11_render.h"
#include "platform/display.h"

namespace host {

class WindowDisplay {
 public:
  // How pictures reach the screen.
  enum class Path { kRenderer, kXRender, kFramebuffer };

  WindowDisplay() = default;
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // Opens the window (title "bbstro") at a size that suits the desktop.
  bool open(std::string& error);
  // Closes the window and frees what the display server holds for it;
  // before SDL_Quit, which closes the connection to it.
  void close();
  Path path() const { return path_; }
  // On the X RENDER path, how many frames had to wait for the server to
  // finish the one before.
  unsigned long server_waits() const { return xrender_.waits(); }
  SDL_Window* window() const { return window_; }

  // Shows a frame when it looks different from the one on screen (or the
  // window needs repainting).
  void show(const pc::DisplayState& frame);
  // The same without a copy: the window keeps the frame and hands back in
  // frame the one it held before (or the frame itself when it was not
  // needed). frame must not be empty.
  void show(std::unique_ptr<pc::DisplayState>& frame);
  // The window's size or contents were lost: repaint at the next show or now.
  void invalidate() { dirty_ = true; surface_ = nullptr; }
  void repaint();
  void toggle_full_screen();

 private:
  bool open_renderer();
  // Points source_pixels_ at the frame's pixels in the target's format:
  // source_ for mode 13h, the text page's visible lines for text.
  void convert(const pc::DisplayState& frame, const SDL_PixelFormat* format);
  // The frame's 256 DAC entries in the target's format, into dac_packed_.
  void pack_dac(const pc::DisplayState& frame, const SDL_PixelFormat* format);
  void draw_renderer();
  void draw_framebuffer();
  void draw_xrender();
  // Keeps a copy of the text frame's source pixels as the window shows them.
  void keep_text_on_screen();

  SDL_Window* window_ = nullptr;
  Path path_ = Path::kFramebuffer;

  // The frame on screen and whether it must be drawn again.
  std::unique_ptr<pc::DisplayState> shown_ = std::make_unique<pc::DisplayState>();
  bool have_frame_ = false;
  bool dirty_ = true;

  // The frame as 32-bit pixels of the target's format.
  const std::uint32_t* source_pixels_ = nullptr;
  int source_w_ = 0, source_h_ = 0, source_pitch_ = 0;
  std::vector<std::uint32_t> source_;       // a mode 13h frame's pixels
  TextPage page_;                           // a text frame's page
  std::array<std::uint32_t, 256> dac_packed_{};

  // Renderer path.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_texture_ = nullptr;  // the frame, nearest
  SDL_Texture* scaled_texture_ = nullptr;  // the frame prescaled, smoothed to the window
  int texture_w_ = 0, texture_h_ = 0, scaled_w_ = 0, scaled_h_ = 0;
  SDL_PixelFormat* texture_format_ = nullptr;

  // X RENDER path: what the server's source pixmap holds and the window
  // size it was last drawn at.
  X11RenderOutput xrender_;
  int xrender_source_w_ = 0, xrender_source_h_ = 0;
  int drawn_w_ = 0, drawn_h_ = 0;

  // Framebuffer path.
  SDL_Surface* surface_ = nullptr;       // the window's surface, fetched again after a resize
  SDL_Surface* staging_ = nullptr;       // a 32-bit surface when the window's is not
  NearestScaler scaler_;
  // What the window shows, to find what a new frame changes (framebuffer
  // and X RENDER paths): a mode 13h frame's pixels and colours, or a text
  // frame's source pixels.
  bool drawn_graphics_ = false;
  std::array<std::uint8_t, 768> drawn_dac_{};
  std::array<std::uint8_t, 64000> drawn_pixels_{};
  std::uint8_t drawn_preset_ = 0;
  std::vector<std::uint32_t> on_screen_;  // empty while the text scrolls
};

// The full-screen mode to use among a display's modes: one whose refresh
// is near the VGA's 70.086 Hz (70 to 75 Hz, so that every frame is shown),
// the closest rate first, then the desktop's size, then the largest; -1 when
// there is none and full screen keeps the desktop's own mode.
int choose_full_screen_mode(const std::vector<SDL_DisplayMode>& modes, const SDL_DisplayMode& desktop);

// Whether two frames show the same picture (blink and cursor phases included).
bool looks_same(const pc::DisplayState& a, const pc::DisplayState& b);

}  // namespace host
