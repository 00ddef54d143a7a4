// One way of drawing the emulated display into the window. WindowDisplay
// picks one at start, by what the machine has (RendererPath, XRenderPath,
// FramebufferPath), and hands it each frame that looks different from the
// one on screen.
#pragma once

#include "platform/display.h"

namespace host {

class DisplayPath {
 public:
  virtual ~DisplayPath() = default;

  // Draws frame into the window. whole: the window's contents were lost or
  // its size changed (or nothing was drawn yet), so all of it is drawn;
  // otherwise a path may draw only what differs from the frame it drew last.
  virtual void draw(const pc::DisplayState& frame, bool whole) = 0;
  // The window's size changed or it went to or from full screen: what the
  // path holds of the window's size is out of date. The next draw is whole.
  virtual void window_changed() {}
  // Frees what the path holds for the window (on the display server too);
  // called before the window goes. Drawing after it does nothing.
  virtual void close() = 0;
  // How many frames had to wait for the display server to finish the one
  // before (the X RENDER path; 0 elsewhere).
  virtual unsigned long server_waits() const { return 0; }
};

}  // namespace host
