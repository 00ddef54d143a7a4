// The window's picture scaled by the X server: the emulated display's own
// pixels go into a pixmap on the server, and the X Rendering Extension
// composites them into the window through a nearest-neighbour scaling
// transform. Where there is no GPU for SDL's renderer this keeps the
// window's millions of scaled pixels out of the show's process: it sends
// only the source pixels that change (a few dots a frame in the graphics
// show, nothing while the text screen glides, since the transform moves the
// page), and the server does the scaling, on the GPU where its RENDER is
// accelerated.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "host/sdl/scaler.h"

namespace host {

class X11RenderOutput {
 public:
  X11RenderOutput();
  ~X11RenderOutput();
  X11RenderOutput(const X11RenderOutput&) = delete;
  X11RenderOutput& operator=(const X11RenderOutput&) = delete;

  // Takes the window's X11 connection: true when SDL runs the window on
  // X11, the server has RENDER and the window's visual suits it. Uploads
  // go through shared memory where the server can attach it, unless
  // share_memory is false (then, as elsewhere, through the connection).
  bool open(SDL_Window* window, bool share_memory = true);
  // Whether the uploads to the current source go through shared memory.
  bool shares_memory() const;
  // The layout of the pixels that upload takes (32 bits each).
  const SDL_PixelFormat* format() const { return format_; }
  // Frees what the server holds for the window; called before the window
  // goes.
  void close();

  // Gives the source pixmap this size; its contents are lost when it
  // changes. False when the server could not make it.
  bool set_source(int width, int height);
  // Copies part of a source image (pixels of format(), pitch in pixels)
  // into the same place of the source pixmap.
  void upload(const std::uint32_t* pixels, int pitch, const Rect& part);
  // Copies part of the source pixmap to another place in it, on the
  // server (from may overlap the destination).
  void copy_within(const Rect& from, int to_x, int to_y);
  // Scales the source lines [top, top + lines) into rect of the window, but
  // writes only the window's pixels in area (which rect contains).
  void composite(int top, int lines, const Rect& rect, const Rect& area);
  // Paints the window black outside rect.
  void clear_outside(int window_w, int window_h, const Rect& rect);
  // Before a frame: waits until the server has drawn the frame before, so
  // that frames never queue behind each other in the server.
  void begin();
  // After a frame: sends it on its way.
  void finish();
  // How many frames begin had to wait for.
  unsigned long waits() const;

  // The window pixels whose nearest source pixel lies in [first, first +
  // count) of a source of source_size pixels scaled to window_size: one
  // run, widened by a pixel each side against the server's fixed-point
  // rounding.
  static void window_span(int first, int count, int source_size, int window_size, int& start, int& length);

 private:
  struct X;
  std::unique_ptr<X> x_;
  SDL_PixelFormat* format_ = nullptr;
};

}  // namespace host
