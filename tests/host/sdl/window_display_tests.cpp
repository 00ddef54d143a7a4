// The window's plain framebuffer path draws only what a frame changes: after
// any sequence of frames the window holds the same pixels as a window that
// drew the last frame whole. Runs on SDL's dummy video driver (its window
// surface is plain memory), so no display is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/framebuffer_path.h"
#include "host/sdl/window_display.h"
#include "platform/display.h"
#include "platform/vga.h"
#include "support/display_frames.h"

namespace {

class DummyVideo : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  // The window's pixels after showing the frames in turn, each in a buffer
  // of its own. by_swap: one buffer goes round as in main, and the one the
  // window gives back is filled with noise before it is used again.
  static std::vector<std::uint32_t> shown(const std::vector<const pc::DisplayState*>& frames, bool by_swap = false) {
    host::WindowDisplay display;
    std::string error;
    EXPECT_TRUE(display.open(error)) << error;
    EXPECT_EQ(display.path(), host::WindowDisplay::Path::kFramebuffer);
    SDL_SetWindowSize(display.window(), 800, 600);  // not a whole multiple of either mode
    display.invalidate();
    auto buffer = std::make_unique<pc::DisplayState>();
    for (const pc::DisplayState* f : frames) {
      if (!by_swap) {
        auto own = std::make_unique<pc::DisplayState>(*f);
        display.show(own);
        continue;
      }
      *buffer = *f;
      display.show(buffer);
      buffer->pixels.fill(0x5A);
      buffer->text.fill(0xA5);
      buffer->dac.fill(0x15);
    }
    return window_pixels(display.window());
  }

  // The window surface's pixels, as 0xRRGGBB.
  static std::vector<std::uint32_t> window_pixels(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    std::vector<std::uint32_t> pixels;
    if (!s) return pixels;
    EXPECT_EQ(s->format->BytesPerPixel, 4);
    for (int y = 0; y < s->h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        std::uint8_t r, g, b;
        SDL_GetRGB(row[x], s->format, &r, &g, &b);
        pixels.push_back(static_cast<std::uint32_t>(r << 16 | g << 8 | b));
      }
    }
    return pixels;
  }

  // The window's pixels after the framebuffer path drew the frames in turn
  // through a renderer, as where the window has no surface of its own: on
  // the dummy driver, SDL's software renderer, which shows into the
  // window's surface.
  static std::vector<std::uint32_t> shown_through_renderer(const std::vector<const pc::DisplayState*>& frames) {
    SDL_Window* window = SDL_CreateWindow("bbstro", 0, 0, 800, 600, 0);
    EXPECT_NE(window, nullptr) << SDL_GetError();
    if (!window) return {};
    std::string error;
    std::unique_ptr<host::FramebufferPath> path = host::FramebufferPath::open_on_renderer(window, error);
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(path) << error;
    if (path) {
      EXPECT_TRUE(path->through_renderer());
      bool whole = true;
      for (const pc::DisplayState* f : frames) {
        path->draw(*f, whole);
        whole = false;
      }
      pixels = window_pixels(window);
      path->close();
    }
    SDL_DestroyWindow(window);
    return pixels;
  }

  static void expect_same(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                          const std::string& how) {
    ASSERT_EQ(got.size(), want.size()) << how;
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (got[i] != want[i] && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << "first difference at pixel " << first << " of 800x600, " << how;
  }

  static void expect_same_as_drawn_whole(const std::vector<const pc::DisplayState*>& frames) {
    const std::vector<std::uint32_t> whole = shown({frames.back()});
    for (const bool by_swap : {false, true}) {
      const std::vector<std::uint32_t> step_by_step = shown(frames, by_swap);
      ASSERT_EQ(step_by_step.size(), whole.size());
      std::size_t wrong = 0, first = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        if (step_by_step[i] != whole[i] && wrong++ == 0) first = i;
      }
      EXPECT_EQ(wrong, 0u) << "first difference at pixel " << first << " of 800x600"
                           << (by_swap ? ", frames handed over by swapping" : "");
    }
  }
};

using host_test::noise_picture;
using host_test::noise_text_screen;

TEST_F(DummyVideo, DotsMovingOverThePictureEndAsTheLastFrameDrawnWhole) {
  auto a = noise_picture(1);
  auto b = std::make_unique<pc::DisplayState>(*a);
  for (int i = 0; i < 300; ++i) b->pixels[static_cast<std::size_t>((i * 2711) % 64000)] = 15;  // scattered dots
  for (int x = 40; x < 200; ++x) b->pixels[static_cast<std::size_t>(150 * 320 + x)] = 1;       // a run
  b->pixels[0] = 2;                                                                            // both corners
  b->pixels[63999] = 3;
  auto c = std::make_unique<pc::DisplayState>(*a);  // the dots gone again
  c->pixels[199 * 320 + 5] = 4;
  expect_same_as_drawn_whole({a.get(), b.get(), c.get()});
}

TEST_F(DummyVideo, NewColoursRedrawEverything) {
  auto a = noise_picture(2);
  auto b = std::make_unique<pc::DisplayState>(*a);
  for (auto& v : b->dac) v = static_cast<std::uint8_t>(v / 2);  // a fade step
  b->pixels[1000] ^= 1;
  expect_same_as_drawn_whole({a.get(), b.get()});
}

TEST_F(DummyVideo, TextScrollingTypingAndTheCursorEndAsTheLastFrameDrawnWhole) {
  auto a = noise_text_screen(3);
  auto scrolled = std::make_unique<pc::DisplayState>(*a);
  scrolled->preset_row_scan = 5;
  auto typed = std::make_unique<pc::DisplayState>(*scrolled);
  typed->text[2 * (3 * 80 + 10)] = 'X';
  auto cursor = std::make_unique<pc::DisplayState>(*typed);
  cursor->cursor_start = 12;
  cursor->cursor_end = 13;
  cursor->cursor_row = 24;
  cursor->cursor_column = 79;
  auto moved = std::make_unique<pc::DisplayState>(*cursor);
  moved->cursor_row = 2;
  moved->text[2 * (24 * 80)] = 'Y';
  auto back = std::make_unique<pc::DisplayState>(*moved);
  back->preset_row_scan = 0;
  expect_same_as_drawn_whole({a.get(), scrolled.get(), typed.get(), cursor.get()});
  expect_same_as_drawn_whole({a.get(), typed.get(), cursor.get(), moved.get(), back.get()});
}

// Where the window has no surface (Wayland without a GPU), the same
// pixels reach the screen through a renderer: as sharp, and after any
// sequence of frames the same as the last frame drawn whole.
TEST_F(DummyVideo, ThroughARendererTheWindowShowsWhatItsFramebufferWould) {
  auto picture = noise_picture(8);
  auto dotted = std::make_unique<pc::DisplayState>(*picture);
  for (int i = 0; i < 300; ++i) dotted->pixels[static_cast<std::size_t>((i * 2711) % 64000)] = 15;
  dotted->pixels[63999] = 3;
  auto one_dot = std::make_unique<pc::DisplayState>(*picture);  // a small area in the middle
  one_dot->pixels[100 * 320 + 160] ^= 0x55;
  auto text = noise_text_screen(9);
  auto scrolled = std::make_unique<pc::DisplayState>(*text);
  scrolled->preset_row_scan = 5;
  auto typed = std::make_unique<pc::DisplayState>(*scrolled);
  typed->text[2 * (3 * 80 + 10)] = 'X';
  for (const auto& frames :
       std::vector<std::vector<const pc::DisplayState*>>{{picture.get()},
                                                         {picture.get(), dotted.get()},
                                                         {picture.get(), one_dot.get()},
                                                         {text.get(), scrolled.get(), typed.get()},
                                                         {dotted.get(), typed.get(), picture.get()}}) {
    expect_same(shown_through_renderer(frames), shown({frames.back()}),
                "drawn through a renderer, " + std::to_string(frames.size()) + " frames");
  }
}

TEST_F(DummyVideo, ModeChangesBothWaysEndAsTheLastFrameDrawnWhole) {
  auto text = noise_text_screen(4);
  auto graphics = noise_picture(5);
  auto other_text = noise_text_screen(6);
  other_text->mode = 1;  // forty columns
  expect_same_as_drawn_whole({text.get(), graphics.get()});
  expect_same_as_drawn_whole({graphics.get(), text.get(), other_text.get()});
}

SDL_DisplayMode mode(int w, int h, int hz) {
  SDL_DisplayMode m{};
  m.w = w;
  m.h = h;
  m.refresh_rate = hz;
  return m;
}

struct ModeCase {
  std::string name;
  std::vector<SDL_DisplayMode> modes;
  int want;  // index into modes, -1 for the desktop's own
};

class FullScreenMode : public testing::TestWithParam<ModeCase> {};

TEST_P(FullScreenMode, IsTheOneNearestSeventyHertz) {
  const SDL_DisplayMode desktop = mode(1920, 1080, 60);
  EXPECT_EQ(host::choose_full_screen_mode(GetParam().modes, desktop), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullScreenMode,
    testing::Values(
        ModeCase{"only_sixty_hertz", {mode(1920, 1080, 60), mode(1280, 720, 60)}, -1},
        ModeCase{"unknown_rates", {mode(1280, 1024, 0)}, -1},
        ModeCase{"seventy_at_the_desktop_size",
                 {mode(1920, 1080, 60), mode(1280, 1024, 70), mode(1920, 1080, 70), mode(1920, 1080, 75)},
                 2},
        ModeCase{"seventy_beats_seventy_five", {mode(1920, 1080, 75), mode(1024, 768, 70)}, 1},
        ModeCase{"largest_when_no_desktop_size", {mode(800, 600, 72), mode(1280, 1024, 72), mode(1024, 768, 72)}, 1},
        ModeCase{"beyond_the_range", {mode(1920, 1080, 85), mode(1920, 1080, 144), mode(1920, 1080, 69)}, -1},
        ModeCase{"too_small", {mode(320, 240, 70)}, -1}),
    [](const testing::TestParamInfo<ModeCase>& param) { return param.param.name; });

}  // namespace
