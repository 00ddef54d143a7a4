// The PC keyboard as SDL reports today's keys: each key press becomes the
// character and scan code that the BIOS would put into its buffer.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

struct PcKey {
  enum Kind { kNone, kKey, kCtrlBreak } kind = kNone;
  std::uint8_t ch = 0;    // character code, 0 for an extended key
  std::uint8_t scan = 0;  // scan code
};

// Ordinary keys give their character (shift, caps lock and ctrl applied the
// BIOS's way) and scan code; cursor, function and other extended keys give 0
// and their scan code; Ctrl+Pause (or Ctrl+Scroll Lock) is Ctrl+Break;
// modifiers alone and keys the PC keyboard lacks give nothing.
PcKey map_key(const SDL_Keysym& key);

}  // namespace host
