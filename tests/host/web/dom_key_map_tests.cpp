// The page's keys give the window's BIOS codes: every key the PC keyboard
// has, under every mix of modifiers, maps as the window maps it.
#include <gtest/gtest.h>

#include <string>

#include "host/sdl/key_map.h"
#include "host/web/dom_key_map.h"

namespace {

// Feeds one key press to the page's key map and to the window's, and requires the same kind,
// character and scan code from both. Each press is built twice from one set of modifier bits, as a
// DOM event and as an SDL keysym, and expect_same compares what the two maps return. In the first
// two tests the window's map is the reference, so they show agreement rather than particular
// codes. The last test holds the page's map alone to literal values.
struct Pair {
  const char* code;  // KeyboardEvent.code
  SDL_Scancode scancode;
};

// Each physical key under its two names.
const Pair kPairs[] = {
    // clang-format off
    {"Digit1", SDL_SCANCODE_1}, {"Digit2", SDL_SCANCODE_2}, {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4}, {"Digit5", SDL_SCANCODE_5}, {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7}, {"Digit8", SDL_SCANCODE_8}, {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0}, {"Minus", SDL_SCANCODE_MINUS}, {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH}, {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE}, {"Backquote", SDL_SCANCODE_GRAVE}, {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD}, {"Slash", SDL_SCANCODE_SLASH}, {"Space", SDL_SCANCODE_SPACE},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE}, {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS}, {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Enter", SDL_SCANCODE_RETURN}, {"NumpadEnter", SDL_SCANCODE_KP_ENTER}, {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB}, {"ArrowUp", SDL_SCANCODE_UP},
    {"ArrowDown", SDL_SCANCODE_DOWN}, {"ArrowLeft", SDL_SCANCODE_LEFT}, {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"Home", SDL_SCANCODE_HOME}, {"End", SDL_SCANCODE_END}, {"PageUp", SDL_SCANCODE_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"Insert", SDL_SCANCODE_INSERT}, {"Delete", SDL_SCANCODE_DELETE},
    {"F1", SDL_SCANCODE_F1}, {"F2", SDL_SCANCODE_F2}, {"F3", SDL_SCANCODE_F3}, {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5}, {"F6", SDL_SCANCODE_F6}, {"F7", SDL_SCANCODE_F7}, {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9}, {"F10", SDL_SCANCODE_F10}, {"F11", SDL_SCANCODE_F11}, {"F12", SDL_SCANCODE_F12},
    {"Numpad7", SDL_SCANCODE_KP_7}, {"Numpad8", SDL_SCANCODE_KP_8}, {"Numpad9", SDL_SCANCODE_KP_9},
    {"Numpad4", SDL_SCANCODE_KP_4}, {"Numpad5", SDL_SCANCODE_KP_5}, {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad1", SDL_SCANCODE_KP_1}, {"Numpad2", SDL_SCANCODE_KP_2}, {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad0", SDL_SCANCODE_KP_0}, {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"Pause", SDL_SCANCODE_PAUSE},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"ControlRight", SDL_SCANCODE_RCTRL}, {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    // clang-format on
};

// The checks are EXPECT, not ASSERT, so one mismatch still lets the other fields and the remaining
// combinations report; what names the key and modifiers in the failure.
void expect_same(const host::DomKeyEvent& e, const SDL_Keysym& k, const std::string& what) {
  const host::DomKey page = host::map_dom_key(e);
  const host::PcKey window = host::map_key(k);
  // Compared as integers, so the kinds of both types must keep the same numeric values.
  EXPECT_EQ(static_cast<int>(page.kind), static_cast<int>(window.kind)) << what;
  EXPECT_EQ(page.ch, window.ch) << what;
  EXPECT_EQ(page.scan, window.scan) << what;
}

// Modifier bits: 1 shift, 2 ctrl, 4 alt, 8 caps lock, 16 num lock.
SDL_Keysym keysym(SDL_Scancode code, SDL_Keycode sym, int mods) {
  SDL_Keysym k{};
  k.scancode = code;
  k.sym = sym;
  // Only the left-hand shift, ctrl and alt are set. For example, mods 5 gives KMOD_LSHIFT |
  // KMOD_LALT.
  k.mod = static_cast<Uint16>(((mods & 1) ? KMOD_LSHIFT : 0) | ((mods & 2) ? KMOD_LCTRL : 0) |
                              ((mods & 4) ? KMOD_LALT : 0) | ((mods & 8) ? KMOD_CAPS : 0) |
                              ((mods & 16) ? KMOD_NUM : 0));
  return k;
}

// Uses the same bits as keysym(). The flags are filled by position, in the order shift, ctrl, alt,
// caps lock, num lock; swapping two would still compile, but the two sides would then describe
// different presses.
host::DomKeyEvent event(const std::string& code, const std::string& key, int mods) {
  return {code, key, (mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0, (mods & 16) != 0};
}

TEST(DomKeyMap, EveryKeyUnderEveryModifierGivesTheWindowsCodes) {
  for (const Pair& p : kPairs) {
    // Five bits give 32 combinations, 0 to 31.
    for (int mods = 0; mods < 32; ++mods) {
      // The empty key and SDLK_UNKNOWN offer neither map a layout character, so the result has to
      // come from the physical key and the modifiers.
      expect_same(event(p.code, "", mods), keysym(p.scancode, SDLK_UNKNOWN, mods),
                  std::string(p.code) + " mods " + std::to_string(mods));
    }
  }
}

// The letters: the physical key gives the scan code, the layout's letter
// (the event's key, whatever its case) the character, as SDL's keysym does.
TEST(DomKeyMap, LettersFollowTheLayoutAsTheWindowDoes) {
  for (int i = 0; i < 26; ++i) {
    const std::string code = std::string("Key") + static_cast<char>('A' + i);
    // SDL numbers its letter scancodes consecutively from A, so i = 16 pairs KeyQ with
    // SDL_SCANCODE_Q.
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    // Besides the key's own letter, 'a' and 'z' play a layout that puts another letter on this
    // key.
    for (const char letter : {static_cast<char>('a' + i), 'a', 'z'}) {
      for (int mods = 0; mods < 32; ++mods) {
        // Only shift raises the case here: 'q' with mods 1 is sent as "Q", with mods 8 (caps lock)
        // as "q". The keysym keeps the lower-case letter either way, so caps lock reaches both
        // maps through its flag alone.
        const std::string key(1, (mods & 1) ? static_cast<char>(letter - 'a' + 'A') : letter);
        expect_same(event(code, key, mods), keysym(scancode, letter, mods),
                    code + " as " + key + " mods " + std::to_string(mods));
      }
    }
  }
}

TEST(DomKeyMap, TableCases) {
  struct Case {
    const char* code;
    const char* key;
    int mods;
    host::DomKey::Kind kind;
    int ch, scan;
  };
  using K = host::DomKey;
  // Ctrl with C gives 3, the letter's place in the alphabet. Numpad8 keeps scan code 0x48 in both
  // states, but has a character only with num lock (16). "Key" and "KeyAA" must give nothing, so
  // the Key prefix alone does not make a letter key.
  const Case cases[] = {
      // clang-format off
      {"KeyQ", "a", 0, K::kKey, 'a', 0x10},    // a French layout's a on the Q key
      {"KeyA", "A", 1, K::kKey, 'A', 0x1E},    {"KeyC", "c", 2, K::kKey, 3, 0x2E},
      {"Digit1", "!", 1, K::kKey, '!', 0x02},  {"Enter", "Enter", 0, K::kKey, '\r', 0x1C},
      {"Tab", "Tab", 1, K::kKey, 0, 0x0F},     {"F12", "F12", 0, K::kKey, 0, 0x86},
      {"Numpad8", "8", 16, K::kKey, '8', 0x48}, {"Numpad8", "ArrowUp", 0, K::kKey, 0, 0x48},
      {"Pause", "Pause", 2, K::kCtrlBreak, 0, 0}, {"Pause", "Pause", 0, K::kNone, 0, 0},
      {"IntlRo", "/", 0, K::kNone, 0, 0},      {"", "Unidentified", 0, K::kNone, 0, 0},
      {"Key", "k", 0, K::kNone, 0, 0},         {"KeyAA", "a", 0, K::kNone, 0, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    const host::DomKey got = host::map_dom_key(event(c.code, c.key, c.mods));
    EXPECT_EQ(got.kind, c.kind) << c.code << " " << c.key;
    // Checked for kNone and kCtrlBreak too, where character and scan code must both be 0.
    EXPECT_EQ(got.ch, c.ch) << c.code << " " << c.key;
    EXPECT_EQ(got.scan, c.scan) << c.code << " " << c.key;
  }
}

}  // namespace
