// The window's X RENDER path, on a real X server: a private Xvfb started for
// the test suite. The window must show the display's own picture
// (pc::render_display) scaled by nearest neighbour to 4:3 with black bars,
// and drawing frame after frame, sending only what changed, must end with
// the same pixels as drawing the last frame whole.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/scaler.h"
#include "host/sdl/window_display.h"
#include "host/sdl/x11_render.h"
#include "platform/display.h"
#include "platform/vga.h"
#include "support/display_frames.h"

// In a sanitizer build: the D-Bus library that SDL's X11 driver starts keeps
// a buffer SDL cannot free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus\n"; }

namespace {

// Xvfb on a display number of its own choosing (-displayfd), for the suite.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    std::size_t got = 0;
    while (got + 1 < sizeof number) {
      const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (number[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got > 1) display_ = ":" + std::string(number, got - 1);
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

PrivateXServer* g_server = nullptr;

class XRenderWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!g_server) g_server = new PrivateXServer;
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  void SetUp() override {
    if (g_server->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", g_server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_RENDER_DRIVER");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// What the window shows, as 0xRRGGBB, read from the server on SDL's own
// connection (so after everything the window was sent).
struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  }
};

Shot read_window(SDL_Window* window) {
  Shot shot;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return shot;
  Display* d = info.info.x11.display;
  XWindowAttributes a;
  XSync(d, False);
  if (!XGetWindowAttributes(d, info.info.x11.window, &a)) return shot;
  XImage* image = XGetImage(d, info.info.x11.window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return shot;
  auto shift_of = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  shot.w = a.width;
  shot.h = a.height;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      shot.rgb.push_back(static_cast<std::uint32_t>((((p & image->red_mask) >> rs) << 16) |
                                                    (((p & image->green_mask) >> gs) << 8) |
                                                    ((p & image->blue_mask) >> bs)));
    }
  }
  XDestroyImage(image);
  return shot;
}

// A window of the given size on the X RENDER path, with frames shown in turn.
struct Shown {
  Shot shot;
  host::WindowDisplay::Path path = host::WindowDisplay::Path::kFramebuffer;
};

Shown show_in_window(const std::vector<const pc::DisplayState*>& frames, int w, int h) {
  Shown result;
  host::WindowDisplay display;
  std::string error;
  if (!display.open(error)) {
    ADD_FAILURE() << error;
    return result;
  }
  result.path = display.path();
  if (result.path == host::WindowDisplay::Path::kRenderer) return result;  // a GPU: the renderer's path
  SDL_SetWindowSize(display.window(), w, h);
  SDL_PumpEvents();
  display.invalidate();
  for (const pc::DisplayState* f : frames) {
    auto own = std::make_unique<pc::DisplayState>(*f);
    display.show(own);
  }
  result.shot = read_window(display.window());
  return result;
}

using host_test::noise_picture;
using host_test::noise_text_screen;

// Window pixels that do not show the display's own picture scaled by
// nearest neighbour into the 4:3 rectangle (black around it). Where a
// window pixel's centre falls within 1/100 of a source pixel's edge, the
// server's fixed-point arithmetic may pick the neighbour: either is right.
std::size_t wrong_pixels(const Shot& shot, const pc::DisplayState& frame, std::string& first) {
  pc::RgbImage image;
  pc::render_display(frame, image);
  auto source = [&](int x, int y) {
    const std::size_t i =
        3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x));
    return static_cast<std::uint32_t>(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
  };
  auto candidates = [](int window_pixel, int source_size, int window_size, int& lo, int& hi) {
    const double u = (window_pixel + 0.5) * source_size / window_size;
    const int n = static_cast<int>(std::floor(u));
    const double frac = u - n;
    lo = frac < 0.01 ? std::max(0, n - 1) : n;
    hi = frac > 0.99 ? std::min(source_size - 1, n + 1) : n;
  };
  const host::Rect r = host::fit_four_by_three(shot.w, shot.h);
  std::size_t wrong = 0;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      const std::uint32_t got = shot.at(x, y);
      bool right = false;
      if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) {
        right = got == 0;
      } else {
        int x0, x1, y0, y1;
        candidates(x - r.x, image.width, r.w, x0, x1);
        candidates(y - r.y, image.height, r.h, y0, y1);
        for (int sy = y0; sy <= y1 && !right; ++sy) {
          for (int sx = x0; sx <= x1 && !right; ++sx) right = got == source(sx, sy);
        }
      }
      if (!right && wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return wrong;
}

struct SizeCase {
  int w, h;
};

class XRenderSizes : public XRenderWindow, public testing::WithParamInterface<SizeCase> {};

TEST_P(XRenderSizes, GraphicsAndScrolledTextShowTheDisplaysPictureScaledToFourByThree) {
  const SizeCase size = GetParam();
  auto graphics = noise_picture(11);
  auto text = noise_text_screen(12, 9);  // nine lines up: the page moved by the transform
  for (const pc::DisplayState* frame :
       {static_cast<const pc::DisplayState*>(graphics.get()), static_cast<const pc::DisplayState*>(text.get())}) {
    const Shown shown = show_in_window({frame}, size.w, size.h);
    if (shown.path == host::WindowDisplay::Path::kRenderer) GTEST_SKIP() << "this machine's GPU takes the window";
    ASSERT_EQ(shown.path, host::WindowDisplay::Path::kXRender);
    ASSERT_EQ(shown.shot.w, size.w);
    ASSERT_EQ(shown.shot.h, size.h);
    std::string first;
    EXPECT_EQ(wrong_pixels(shown.shot, *frame, first), 0u)
        << "first wrong pixel at " << first << " of " << size.w << "x" << size.h << ", mode " << int(frame->mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, XRenderSizes,
                         testing::Values(SizeCase{1280, 960}, SizeCase{800, 600}, SizeCase{1001, 700},
                                         SizeCase{500, 700}, SizeCase{321, 241}),
                         [](const testing::TestParamInfo<SizeCase>& p) {
                           return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
                         });

// Frame after frame, with only the changes sent, ends as the last frame
// drawn whole in a fresh window.
void expect_same_as_drawn_whole(const std::vector<const pc::DisplayState*>& frames) {
  const Shown whole = show_in_window({frames.back()}, 800, 600);
  const Shown stepped = show_in_window(frames, 800, 600);
  if (stepped.path == host::WindowDisplay::Path::kRenderer) GTEST_SKIP() << "this machine's GPU takes the window";
  ASSERT_EQ(stepped.path, host::WindowDisplay::Path::kXRender);
  ASSERT_EQ(stepped.shot.rgb.size(), whole.shot.rgb.size());
  std::size_t wrong = 0, first = 0;
  for (std::size_t i = 0; i < whole.shot.rgb.size(); ++i) {
    if (stepped.shot.rgb[i] != whole.shot.rgb[i] && wrong++ == 0) first = i;
  }
  EXPECT_EQ(wrong, 0u) << "first difference at (" << first % 800 << ", " << first / 800 << ")";
}

TEST_F(XRenderWindow, DotsMovingOverThePictureEndAsTheLastFrameDrawnWhole) {
  auto a = noise_picture(1);
  auto b = std::make_unique<pc::DisplayState>(*a);
  for (int i = 0; i < 300; ++i) b->pixels[static_cast<std::size_t>((i * 2711) % 64000)] = 15;
  b->pixels[0] = 2;  // the corners, where the changed area meets the window's edges
  b->pixels[63999] = 3;
  b->pixels[319] = 4;
  b->pixels[199 * 320] = 5;
  auto c = std::make_unique<pc::DisplayState>(*b);  // a single dot changes, in the middle
  c->pixels[100 * 320 + 160] = 9;
  auto d = std::make_unique<pc::DisplayState>(*c);  // and one in the bottom right corner
  d->pixels[63999] = 6;
  auto e = std::make_unique<pc::DisplayState>(*a);  // all dots gone
  expect_same_as_drawn_whole({a.get(), b.get(), c.get()});
  expect_same_as_drawn_whole({a.get(), b.get(), c.get(), d.get()});
  expect_same_as_drawn_whole({a.get(), b.get(), e.get()});
}

TEST_F(XRenderWindow, ScrollingTypingAndModeChangesEndAsTheLastFrameDrawnWhole) {
  auto a = noise_text_screen(3, 0);
  auto scrolled = std::make_unique<pc::DisplayState>(*a);
  scrolled->preset_row_scan = 5;
  auto typed = std::make_unique<pc::DisplayState>(*scrolled);
  typed->text[2 * (3 * 80 + 10)] = 'X';
  typed->text[2 * (26 * 80 + 79)] = 'Z';  // the 27th row, seen only while scrolled
  auto cursor = std::make_unique<pc::DisplayState>(*typed);
  cursor->cursor_start = 12;
  cursor->cursor_end = 13;
  cursor->cursor_row = 24;
  cursor->cursor_column = 79;
  cursor->preset_row_scan = 15;
  // The scroller's window copy: the text a row up, then a row down again.
  auto up = std::make_unique<pc::DisplayState>(*cursor);
  for (int i = 0; i < 26 * 160; ++i)
    up->text[static_cast<std::size_t>(i)] = cursor->text[static_cast<std::size_t>(i + 160)];
  for (int i = 26 * 160; i < 27 * 160; ++i) up->text[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  up->preset_row_scan = 0;
  auto down = std::make_unique<pc::DisplayState>(*up);
  for (int i = 26 * 160 - 1; i >= 0; --i)
    down->text[static_cast<std::size_t>(i + 160)] = up->text[static_cast<std::size_t>(i)];
  for (int i = 0; i < 160; ++i) down->text[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(3 * i);
  down->preset_row_scan = 14;
  auto graphics = noise_picture(7);
  auto faded = std::make_unique<pc::DisplayState>(*graphics);
  for (auto& v : faded->dac) v = static_cast<std::uint8_t>(v / 2);
  expect_same_as_drawn_whole({a.get(), scrolled.get(), typed.get(), cursor.get()});
  expect_same_as_drawn_whole({a.get(), cursor.get(), up.get()});
  expect_same_as_drawn_whole({a.get(), cursor.get(), up.get(), down.get()});
  expect_same_as_drawn_whole({a.get(), graphics.get(), faded.get()});
  expect_same_as_drawn_whole({graphics.get(), cursor.get()});
}

// The window pixels that a source run reaches: all of them, by the same
// centre rule as the server's nearest filter.
// The source's uploads, whole and in parts frame after frame (a part
// drawn over again the next frame, two parts in one frame), show the same
// pixels in the window whether they go through shared memory or through
// the connection, and the ones uploaded last.
TEST_F(XRenderWindow, UploadsInSharedMemoryShowWhatTheConnectionShows) {
  constexpr int kW = 64, kH = 48;
  std::vector<Shot> shots;
  std::vector<std::uint32_t> want;
  for (const bool share : {true, false}) {
    SCOPED_TRACE(share ? "shared memory" : "the connection");
    SDL_Window* window = SDL_CreateWindow("bbstro", 0, 0, kW, kH, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_PumpEvents();
    host::X11RenderOutput out;
    ASSERT_TRUE(out.open(window, share));
    ASSERT_TRUE(out.set_source(kW, kH));
    if (share && !out.shares_memory()) GTEST_SKIP() << "this X server cannot attach our memory";
    EXPECT_EQ(out.shares_memory(), share);
    const SDL_PixelFormat* format = out.format();
    std::vector<std::uint32_t> pixels(kW * kH);
    want.assign(kW * kH, 0);
    auto paint = [&](const host::Rect& part, int seed) {
      for (int y = part.y; y < part.y + part.h; ++y) {
        for (int x = part.x; x < part.x + part.w; ++x) {
          const auto r = static_cast<Uint8>(x * 4 + seed), g = static_cast<Uint8>(y * 5 + seed * 3),
                     b = static_cast<Uint8>(seed * 40 + x + y);
          pixels[static_cast<std::size_t>(y * kW + x)] = SDL_MapRGB(format, r, g, b);
          want[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        }
      }
    };
    const host::Rect all{0, 0, kW, kH};
    const std::vector<std::vector<std::pair<host::Rect, int>>> frames = {
        {{all, 1}},
        {{host::Rect{5, 10, 20, 7}, 2}},
        {{host::Rect{8, 12, 3, 2}, 3}, {host::Rect{40, 30, 24, 18}, 4}},
        {{host::Rect{0, 47, 64, 1}, 5}},
    };
    for (const auto& frame : frames) {
      out.begin();
      for (const auto& [part, seed] : frame) {
        paint(part, seed);
        out.upload(pixels.data(), kW, part);
      }
      out.composite(0, kH, all, all);
      out.finish();
    }
    shots.push_back(read_window(window));
    out.close();
    SDL_DestroyWindow(window);
    ASSERT_EQ(shots.back().rgb.size(), want.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) wrong += shots.back().rgb[i] != want[i];
    EXPECT_EQ(wrong, 0u);
  }
  EXPECT_EQ(shots[0].rgb, shots[1].rgb);
}

TEST(XRenderSpan, CoversEveryWindowPixelThatShowsTheSourceRun) {
  for (const auto& [source, window] : std::vector<std::pair<int, int>>{
           {320, 1280}, {320, 800}, {200, 600}, {200, 700}, {400, 960}, {720, 1001}, {320, 321}, {200, 150}}) {
    for (int first = 0; first < source; first += 7) {
      for (const int count : {1, 2, 5, 40}) {
        if (first + count > source) continue;
        int start = 0, length = 0;
        host::X11RenderOutput::window_span(first, count, source, window, start, length);
        EXPECT_GE(start, 0);
        EXPECT_LE(start + length, window);
        for (int x = 0; x < window; ++x) {
          const long shows = (2L * x + 1) * source / (2L * window);
          if (shows >= first && shows < first + count) {
            EXPECT_TRUE(x >= start && x < start + length)
                << "window pixel " << x << " shows source " << shows << ", outside [" << start << ", "
                << start + length << ") for run " << first << "+" << count << " of " << source << " -> " << window;
          }
        }
        // No wider than the run's own pixels and a pixel each side.
        EXPECT_LE(length, static_cast<int>(std::ceil(static_cast<double>(count) * window / source)) + 3);
      }
    }
  }
}

}  // namespace
