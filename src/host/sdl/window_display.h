// The window: its title, icon and size, full screen with Alt+Enter, and the
// emulated display drawn into it at 4:3 on one of three paths chosen once
// at open by what the machine has (display_path.h): SDL's renderer on a GPU
// with sharp scaling (RendererPath); where that would be software anyway,
// the X server's RENDER scaling of the display's own pixels (XRenderPath);
// where that is missing too (Wayland, an old X server), our
// nearest-neighbour scaler into the window's framebuffer (FramebufferPath).
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "host/sdl/display_path.h"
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
  unsigned long server_waits() const { return drawing_ ? drawing_->server_waits() : 0; }
  SDL_Window* window() const { return window_; }

  // Shows a frame when it looks different from the one on screen (or the
  // window needs repainting), without a copy: the window keeps the frame and
  // hands back in frame the one it held before (or the frame itself when it
  // was not needed). frame must not be empty.
  void show(std::unique_ptr<pc::DisplayState>& frame);
  // The window's size or contents were lost: repaint at the next show or now.
  void invalidate();
  void repaint();
  void toggle_full_screen();

 private:
  SDL_Window* window_ = nullptr;
  Path path_ = Path::kFramebuffer;
  std::unique_ptr<DisplayPath> drawing_;

  // The frame on screen and whether it must be drawn again.
  std::unique_ptr<pc::DisplayState> shown_ = std::make_unique<pc::DisplayState>();
  bool have_frame_ = false;
  bool dirty_ = true;
};

// The full-screen mode to use among a display's modes: one whose refresh
// is near the VGA's 70.086 Hz (70 to 75 Hz, so that every frame is shown),
// the closest rate first, then the desktop's size, then the largest; -1 when
// there is none and full screen keeps the desktop's own mode.
int choose_full_screen_mode(const std::vector<SDL_DisplayMode>& modes, const SDL_DisplayMode& desktop);

// Whether two frames show the same picture (blink and cursor phases included).
bool looks_same(const pc::DisplayState& a, const pc::DisplayState& b);

}  // namespace host
