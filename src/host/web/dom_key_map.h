// The PC keyboard as a browser reports today's keys: a keydown event's
// physical key (KeyboardEvent.code), the character the layout gives it
// (KeyboardEvent.key) and the modifiers become the character and scan code
// that the BIOS would put into its buffer, as the window host maps SDL's
// keys (host/sdl/key_map.h): the same keys give the same codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// The modifier bits the page hands over with each key (its keydown's
// shiftKey, ctrlKey, altKey and the caps and num lock states), for
// page_take_key; web/build/constants.mjs hands them to the page's script.
constexpr int kDomModShift = 1;
constexpr int kDomModCtrl = 2;
constexpr int kDomModAlt = 4;
constexpr int kDomModCapsLock = 8;
constexpr int kDomModNumLock = 16;

struct DomKeyEvent {
  std::string_view code;  // "KeyA", "Digit1", "ArrowUp", "Pause", ...
  std::string_view key;   // the layout's character or key name ("a", "Enter", ...)
  bool shift = false, ctrl = false, alt = false;
  bool caps_lock = false, num_lock = false;
};

struct DomKey {
  enum Kind { kNone, kKey, kCtrlBreak } kind = kNone;
  std::uint8_t ch = 0;    // character code, 0 for an extended key
  std::uint8_t scan = 0;  // scan code
};

// Ordinary keys give their character (shift, caps lock and ctrl applied the
// BIOS's way) and scan code; cursor, function and other extended keys give 0
// and their scan code; Ctrl+Pause (or Ctrl+Scroll Lock) is Ctrl+Break;
// modifiers alone and keys the PC keyboard lacks give nothing.
DomKey map_dom_key(const DomKeyEvent& event);

}  // namespace host
