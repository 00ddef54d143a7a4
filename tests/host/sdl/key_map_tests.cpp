// Window keys to BIOS keys.
#include <gtest/gtest.h>

#include "host/sdl/key_map.h"

namespace {

// Checks host::map_key against a table that pairs an SDL key event with the BIOS character and
// scan code it should give. A KeyCase holds the event's scancode, symbol and modifiers, then the
// expected kind and codes; MapKey feeds them through an SDL_Keysym, and the label names the test.
struct KeyCase {
  const char* what;
  SDL_Scancode code;
  SDL_Keycode sym;
  Uint16 mod;
  host::PcKey::Kind kind;
  std::uint8_t ch, scan;
};

class MapKey : public testing::TestWithParam<KeyCase> {};

TEST_P(MapKey, GivesTheBiosCodes) {
  // Zeroed first, so the field not set below has a fixed value.
  SDL_Keysym k{};
  k.scancode = GetParam().code;
  k.sym = GetParam().sym;
  k.mod = GetParam().mod;
  const host::PcKey got = host::map_key(k);
  EXPECT_EQ(got.kind, GetParam().kind);
  EXPECT_EQ(got.ch, GetParam().ch);
  EXPECT_EQ(got.scan, GetParam().scan);
}

using K = host::PcKey;
// The character follows the symbol and modifiers, the scan code the key's position: an AZERTY a on
// the Q key gives 'a' with 0x10. Caps lock and shift cancel out, Ctrl+C gives 3 (0x63 with only
// its low five bits kept), and Alt gives character 0. F1 to F10 run from 0x3B to 0x44, but F12 is
// 0x86, so it can't be reached by counting on.
INSTANTIATE_TEST_SUITE_P(
    Table, MapKey,
    testing::Values(KeyCase{"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, K::kKey, ' ', 0x39},
                    KeyCase{"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, K::kKey, 'a', 0x1E},
                    KeyCase{"shift a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, K::kKey, 'A', 0x1E},
                    KeyCase{"caps a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, K::kKey, 'A', 0x1E},
                    KeyCase{"caps shift a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, K::kKey, 'a', 0x1E},
                    KeyCase{"ctrl c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, K::kKey, 3, 0x2E},
                    KeyCase{"alt x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, K::kKey, 0, 0x2D},
                    KeyCase{"azerty a on the q key", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, K::kKey, 'a', 0x10},
                    KeyCase{"1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, K::kKey, '1', 0x02},
                    KeyCase{"shift 1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, K::kKey, '!', 0x02},
                    KeyCase{"0", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, K::kKey, '0', 0x0B},
                    KeyCase{"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, K::kKey, 0x0D, 0x1C},
                    KeyCase{"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, K::kKey, 0x0D, 0x1C},
                    KeyCase{"esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, K::kKey, 0x1B, 0x01},
                    KeyCase{"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, K::kKey, 0x08, 0x0E},
                    KeyCase{"up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, K::kKey, 0, 0x48},
                    KeyCase{"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, K::kKey, 0, 0x4D},
                    KeyCase{"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, K::kKey, 0, 0x51},
                    KeyCase{"f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, K::kKey, 0, 0x3B},
                    KeyCase{"f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, K::kKey, 0, 0x44},
                    KeyCase{"f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, K::kKey, 0, 0x86},
                    KeyCase{"keypad 8 num lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, K::kKey, '8', 0x48},
                    KeyCase{"keypad 8 cursor", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, K::kKey, 0, 0x48},
                    KeyCase{"ctrl pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, K::kCtrlBreak, 0, 0},
                    KeyCase{"ctrl scroll lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_LCTRL, K::kCtrlBreak,
                            0, 0},
                    KeyCase{"pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, K::kNone, 0, 0},
                    KeyCase{"shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, K::kNone, 0, 0}),
    [](const testing::TestParamInfo<KeyCase>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so "shift 1" becomes shift_1 and labels must not differ in punctuation alone.
        // The cast is needed because isalnum is undefined for negative values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
