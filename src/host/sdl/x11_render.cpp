// The X Rendering Extension path of the window: see x11_render.h.
#include "host/sdl/x11_render.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>

namespace host {
namespace {

// Set by the error handler that open and set_source put in place while they
// ask the server for things it may refuse.
bool g_x_error = false;

int note_x_error(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}

// Runs what through the server with errors noted instead of ending the
// program (Xlib's default); true when the server took all of it.
template <class What>
bool without_x_errors(Display* display, What what) {
  XSync(display, False);
  g_x_error = false;
  auto* previous = XSetErrorHandler(note_x_error);
  what();
  XSync(display, False);
  XSetErrorHandler(previous);
  return !g_x_error;
}

// Frees an image from XShmCreateImage, whose pixels and segment record are
// not Xlib's to free.
void destroy_shm_image(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

// A mask of bits from a RENDER direct format's shift and width mask.
std::uint32_t mask_of(short shift, short width_mask) {
  return static_cast<std::uint32_t>(static_cast<unsigned short>(width_mask)) << shift;
}

// x / y in the server's 16.16 fixed point, rounded to nearest.
XFixed fixed_ratio(long x, long y) { return static_cast<XFixed>((x * 65536L + y / 2) / y); }

}  // namespace

struct X11RenderOutput::X {
  Display* display = nullptr;
  ::Window window = 0;
  int depth = 0;
  XRenderPictFormat* picture_format = nullptr;
  Picture window_picture = 0;
  Pixmap source = 0;
  Picture source_picture = 0;
  GC gc = nullptr;
  int source_w = 0, source_h = 0;
  // The last request of the frame sent last, while it may still be drawn;
  // and how many frames had to wait for the one before.
  unsigned long frame_end = 0;
  unsigned long waits = 0;
  Atom frame_done = 0;  // the kind of the message sent behind each frame
  Visual* visual = nullptr;
  std::uint32_t red = 0, green = 0, blue = 0;

  // Where the server can share our memory (MIT-SHM on the same machine):
  // an image of the source's size in a segment it reads the changed
  // pixels from, so that they do not go through the connection.
  bool shm_possible = false;
  XShmSegmentInfo shm{};
  XImage* shm_image = nullptr;

  void free_shm() {
    if (!shm_image) return;
    XShmDetach(display, &shm);
    destroy_shm_image(shm_image);
    shmdt(shm.shmaddr);
    shm_image = nullptr;
    shm = XShmSegmentInfo{};
  }
  void free_source() {
    free_shm();
    if (source_picture) XRenderFreePicture(display, source_picture);
    if (source) XFreePixmap(display, source);
    source_picture = 0;
    source = 0;
    source_w = source_h = 0;
  }
  // The shared image for a source of width x height; none (uploads go
  // through the connection) where the server cannot attach it.
  void make_shm(int width, int height) {
    if (!shm_possible) return;
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return;
    if (image->bits_per_pixel != 32) {
      destroy_shm_image(image);
      return;
    }
    shm.shmid = shmget(IPC_PRIVATE,
                       static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height),
                       IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      destroy_shm_image(image);
      return;
    }
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(shm.shmid, IPC_RMID, nullptr);
      destroy_shm_image(image);
      return;
    }
    image->data = shm.shmaddr;
    shm.readOnly = True;
    const bool attached = without_x_errors(display, [&] { XShmAttach(display, &shm); });
    // Gone once both sides let go of it, even if the program is killed.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shm_possible = false;  // a server elsewhere: not asked again
      destroy_shm_image(image);
      shmdt(shm.shmaddr);
      shm = XShmSegmentInfo{};
      return;
    }
    shm_image = image;
  }
  ~X() {
    // After SDL_Quit the connection is closed, and the server freed all of
    // it with the connection.
    if (!display || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    free_source();
    if (gc) XFreeGC(display, gc);
    if (window_picture) XRenderFreePicture(display, window_picture);
    XSync(display, False);
  }
};

X11RenderOutput::X11RenderOutput() = default;

X11RenderOutput::~X11RenderOutput() { close(); }

void X11RenderOutput::close() {
  x_.reset();
  if (format_) SDL_FreeFormat(format_);
  format_ = nullptr;
}

bool X11RenderOutput::shares_memory() const { return x_ && x_->shm_image; }

bool X11RenderOutput::open(SDL_Window* window, bool share_memory) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  auto x = std::make_unique<X>();
  Display* display = info.info.x11.display;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Pad repeat (edge pixels carried on past the source's edge) came with
  // RENDER 0.10.
  if (!XRenderQueryExtension(display, &event_base, &error_base) || !XRenderQueryVersion(display, &major, &minor) ||
      (major == 0 && minor < 10)) {
    return false;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, attributes.visual);
  if (!format || format->type != PictTypeDirect || format->direct.redMask != 0xFF ||
      format->direct.greenMask != 0xFF || format->direct.blueMask != 0xFF) {
    return false;
  }
  // Our pixels are 32 bits each: the server's images of this depth must be.
  int count = 0;
  bool thirty_two = false;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth == attributes.depth) thirty_two = formats[i].bits_per_pixel == 32;
    }
    XFree(formats);
  }
  if (!thirty_two) return false;
  const std::uint32_t alpha = attributes.depth == 32 ? mask_of(format->direct.alpha, format->direct.alphaMask) : 0;
  format_ = SDL_AllocFormat(SDL_MasksToPixelFormatEnum(32, mask_of(format->direct.red, format->direct.redMask),
                                                       mask_of(format->direct.green, format->direct.greenMask),
                                                       mask_of(format->direct.blue, format->direct.blueMask), alpha));
  if (!format_ || format_->BytesPerPixel != 4) return false;
  x->display = display;
  x->window = info.info.x11.window;
  x->depth = attributes.depth;
  x->picture_format = format;
  x->frame_done = XInternAtom(display, "BBSTRO_FRAME_DONE", False);
  x->visual = attributes.visual;
  x->shm_possible = share_memory && XShmQueryExtension(display) == True;
  x->red = format_->Rmask;
  x->green = format_->Gmask;
  x->blue = format_->Bmask;
  const bool taken = without_x_errors(display, [&] {
    x->window_picture = XRenderCreatePicture(display, x->window, format, 0, nullptr);
  });
  if (!taken || !x->window_picture) {
    x->window_picture = 0;
    return false;
  }
  // Room in the connection for a few frames of requests: with the socket's
  // usual send buffer, a frame sent while the server still reads the one
  // before would wait for it in XFlush, a sleep and a wake-up of the show's
  // thread in the middle of its retrace.
  const int send_buffer = 1 << 20;
  setsockopt(ConnectionNumber(display), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  x_ = std::move(x);
  return true;
}

bool X11RenderOutput::set_source(int width, int height) {
  if (!x_ || width <= 0 || height <= 0) return false;
  if (x_->source && x_->source_w == width && x_->source_h == height) return true;
  x_->free_source();
  Display* d = x_->display;
  const bool made = without_x_errors(d, [&] {
    x_->source = XCreatePixmap(d, x_->window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               static_cast<unsigned>(x_->depth));
    if (!x_->gc) {
      // Copies within a pixmap need no exposure events.
      XGCValues values{};
      values.graphics_exposures = False;
      x_->gc = XCreateGC(d, x_->source, GCGraphicsExposures, &values);
    }
    XRenderPictureAttributes pa{};
    pa.repeat = RepeatPad;
    x_->source_picture = XRenderCreatePicture(d, x_->source, x_->picture_format, CPRepeat, &pa);
    XRenderSetPictureFilter(d, x_->source_picture, const_cast<char*>(FilterNearest), nullptr, 0);
  });
  if (!made) {
    x_->free_source();
    return false;
  }
  x_->source_w = width;
  x_->source_h = height;
  x_->make_shm(width, height);
  return true;
}

void X11RenderOutput::upload(const std::uint32_t* pixels, int pitch, const Rect& part) {
  if (!x_ || !x_->source || part.w <= 0 || part.h <= 0) return;
  if (XImage* shared = x_->shm_image) {
    // The server has read the segment for the frame before (begin waited
    // for that when it had to), and a frame's uploads never overlap.
    for (int y = part.y; y < part.y + part.h; ++y) {
      std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch + part.x, part.w,
                  reinterpret_cast<std::uint32_t*>(shared->data +
                                                   static_cast<std::ptrdiff_t>(y) * shared->bytes_per_line) +
                      part.x);
    }
    XShmPutImage(x_->display, x_->source, x_->gc, shared, part.x, part.y, part.x, part.y,
                 static_cast<unsigned>(part.w), static_cast<unsigned>(part.h), False);
    return;
  }
  XImage image{};
  image.width = pitch;
  image.height = part.y + part.h;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
  const std::uint32_t probe = 1;
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  image.byte_order = little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = x_->depth;
  image.bytes_per_line = pitch * 4;
  image.bits_per_pixel = 32;
  image.red_mask = x_->red;
  image.green_mask = x_->green;
  image.blue_mask = x_->blue;
  if (!XInitImage(&image)) return;
  XPutImage(x_->display, x_->source, x_->gc, &image, part.x, part.y, part.x, part.y, static_cast<unsigned>(part.w),
            static_cast<unsigned>(part.h));
}

void X11RenderOutput::copy_within(const Rect& from, int to_x, int to_y) {
  if (!x_ || !x_->source || from.w <= 0 || from.h <= 0) return;
  XCopyArea(x_->display, x_->source, x_->source, x_->gc, from.x, from.y, static_cast<unsigned>(from.w),
            static_cast<unsigned>(from.h), to_x, to_y);
}

void X11RenderOutput::composite(int top, int lines, const Rect& rect, const Rect& area) {
  if (!x_ || !x_->source_picture || rect.w <= 0 || rect.h <= 0 || lines <= 0 || area.w <= 0 || area.h <= 0) return;
  // The transform takes a window point (relative to rect) to its source
  // point; the server samples each window pixel's centre.
  XTransform t{};
  t.matrix[0][0] = fixed_ratio(x_->source_w, rect.w);
  t.matrix[1][1] = fixed_ratio(lines, rect.h);
  t.matrix[1][2] = XDoubleToFixed(top);
  t.matrix[2][2] = XDoubleToFixed(1);
  XRenderSetPictureTransform(x_->display, x_->source_picture, &t);
  XRenderComposite(x_->display, PictOpSrc, x_->source_picture, 0, x_->window_picture, area.x - rect.x,
                   area.y - rect.y, 0, 0, area.x, area.y, static_cast<unsigned>(area.w),
                   static_cast<unsigned>(area.h));
}

void X11RenderOutput::clear_outside(int window_w, int window_h, const Rect& rect) {
  if (!x_) return;
  const XRenderColor black{0, 0, 0, 0xFFFF};
  auto fill = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) {
      XRenderFillRectangle(x_->display, PictOpSrc, x_->window_picture, &black, x, y, static_cast<unsigned>(w),
                           static_cast<unsigned>(h));
    }
  };
  fill(0, 0, window_w, rect.y);
  fill(0, rect.y + rect.h, window_w, window_h - rect.y - rect.h);
  fill(0, rect.y, rect.x, rect.h);
  fill(rect.x + rect.w, rect.y, window_w - rect.x - rect.w, rect.h);
}

void X11RenderOutput::finish() {
  if (!x_) return;
  x_->frame_end = NextRequest(x_->display) - 1;
  // An event to our own window right behind the frame: the server sends it
  // once it has got through the frame, and it waits in the connection
  // until SDL reads the events before the next frame (it ignores a message
  // of no kind it knows). So the next begin learns that the frame was
  // drawn without asking the server, and nothing wakes for it.
  XEvent done{};
  done.xclient.type = ClientMessage;
  done.xclient.window = x_->window;
  done.xclient.format = 32;
  done.xclient.message_type = x_->frame_done;
  XSendEvent(x_->display, x_->window, False, NoEventMask, &done);
  XFlush(x_->display);
}

void X11RenderOutput::begin() {
  if (!x_ || x_->frame_end == 0) return;
  // Every event from the server tells how far it got through our requests,
  // the message sent behind the last frame too, which reaches the
  // connection once the server is through that frame; the events are read
  // non-blocking here. Only when they do not show the frame done is the
  // server asked and waited for.
  XEventsQueued(x_->display, QueuedAfterReading);
  const unsigned long done = LastKnownRequestProcessed(x_->display);
  if (static_cast<long>(done - x_->frame_end) < 0) {
    XSync(x_->display, False);
    ++x_->waits;
  }
  x_->frame_end = 0;
}

unsigned long X11RenderOutput::waits() const { return x_ ? x_->waits : 0; }

void X11RenderOutput::window_span(int first, int count, int source_size, int window_size, int& start, int& length) {
  start = length = 0;
  if (count <= 0 || source_size <= 0 || window_size <= 0) return;
  // Window pixel x shows source pixel floor((x + 1/2) * source / window).
  const long s = source_size, w = window_size;
  auto first_showing = [&](long p) {
    const long num = 2 * p * w - s;
    return num <= 0 ? 0L : (num + 2 * s - 1) / (2 * s);
  };
  const long from = std::max(0L, first_showing(first) - 1);
  const long to = std::min(w, first_showing(static_cast<long>(first) + count) + 1);
  start = static_cast<int>(from);
  length = static_cast<int>(std::max(0L, to - from));
}

}  // namespace host
