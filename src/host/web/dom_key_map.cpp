// KeyboardEvent.code names to the PC's scan code set 1 and BIOS characters.
#include "host/web/dom_key_map.h"

#include "platform/keyboard.h"

namespace host {
namespace {

namespace scan = pc::scan;

// Holds keys whose character depends on Shift alone; Caps Lock has no effect on them, so letters
// are handled apart from this table.
struct Printable {
  std::string_view code;
  std::uint8_t scan;
  char plain, shifted;  // on a US keyboard
};
// The keypad operators repeat one character in both columns, so Shift does not change them.
// NumpadDivide shares scan code 0x35 with Slash, which is harmless because the search goes by code
// name.
constexpr Printable kPrintable[] = {
    // clang-format off
    {"Digit1", scan::digit('1'), '1', '!'},  {"Digit2", scan::digit('2'), '2', '@'},
    {"Digit3", scan::digit('3'), '3', '#'},  {"Digit4", scan::digit('4'), '4', '$'},
    {"Digit5", scan::digit('5'), '5', '%'},  {"Digit6", scan::digit('6'), '6', '^'},
    {"Digit7", scan::digit('7'), '7', '&'},  {"Digit8", scan::digit('8'), '8', '*'},
    {"Digit9", scan::digit('9'), '9', '('},  {"Digit0", scan::digit('0'), '0', ')'},
    {"Minus", 0x0C, '-', '_'},               {"Equal", 0x0D, '=', '+'},
    {"BracketLeft", 0x1A, '[', '{'},         {"BracketRight", 0x1B, ']', '}'},
    {"Backslash", 0x2B, '\\', '|'},          {"Semicolon", 0x27, ';', ':'},
    {"Quote", 0x28, '\'', '"'},              {"Backquote", 0x29, '`', '~'},
    {"Comma", 0x33, ',', '<'},               {"Period", 0x34, '.', '>'},
    {"Slash", 0x35, '/', '?'},               {"Space", scan::kSpace, ' ', ' '},
    {"NumpadDivide", 0x35, '/', '/'},        {"NumpadMultiply", 0x37, '*', '*'},
    {"NumpadSubtract", 0x4A, '-', '-'},      {"NumpadAdd", 0x4E, '+', '+'},
    // clang-format on
};

struct Control {
  std::string_view code;
  std::uint8_t scan;
  std::uint8_t ch;
};
constexpr Control kControls[] = {
    // clang-format off
    {"Enter", scan::kEnter, '\r'},         {"NumpadEnter", scan::kEnter, '\r'},
    {"Escape", scan::kEsc, 0x1B},          {"Backspace", scan::kBackspace, 0x08},
    {"Tab", scan::kTab, '\t'},
    // clang-format on
};

// These keys have no character: they are reported with character 0, so only the scan code tells
// them apart, whatever modifiers are held.
struct Extended {
  std::string_view code;
  std::uint8_t scan;
};
constexpr Extended kExtended[] = {
    // clang-format off
    {"ArrowUp", scan::kUp},         {"ArrowDown", scan::kDown},     {"ArrowLeft", scan::kLeft},
    {"ArrowRight", scan::kRight},   {"Home", scan::kHome},          {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},      {"PageDown", scan::kPageDown},  {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},      {"F1", scan::function_key(1)},  {"F2", scan::function_key(2)},
    {"F3", scan::function_key(3)},  {"F4", scan::function_key(4)},  {"F5", scan::function_key(5)},
    {"F6", scan::function_key(6)},  {"F7", scan::function_key(7)},  {"F8", scan::function_key(8)},
    {"F9", scan::function_key(9)},  {"F10", scan::function_key(10)}, {"F11", scan::function_key(11)},
    {"F12", scan::function_key(12)},
    // clang-format on
};

// The keypad's digit keys: a digit with Num Lock on, the cursor key of the
// same scan code with it off.
struct Keypad {
  std::string_view code;
  std::uint8_t scan;
  char digit;
};
constexpr Keypad kKeypad[] = {
    // clang-format off
    {"Numpad7", scan::kHome, '7'},     {"Numpad8", scan::kUp, '8'},      {"Numpad9", scan::kPageUp, '9'},
    {"Numpad4", scan::kLeft, '4'},     {"Numpad5", scan::kKeypad5, '5'}, {"Numpad6", scan::kRight, '6'},
    {"Numpad1", scan::kEnd, '1'},      {"Numpad2", scan::kDown, '2'},    {"Numpad3", scan::kPageDown, '3'},
    {"Numpad0", scan::kInsert, '0'},   {"NumpadDecimal", scan::kDelete, '.'},
    // clang-format on
};

// Character first, scan code second: both are bytes, so swapped arguments would still compile.
DomKey key(std::uint8_t ch, std::uint8_t sc) { return DomKey{DomKey::kKey, ch, sc}; }

}  // namespace

// Tries Ctrl+Break, then the letters by arithmetic, then each table in turn. No code name appears
// in two tables, so the order of the loops does not affect the result.
DomKey map_dom_key(const DomKeyEvent& e) {
  const std::string_view code = e.code;
  if (e.ctrl && (code == "Pause" || code == "ScrollLock")) return DomKey{DomKey::kCtrlBreak, 0, 0};
  // "KeyA" .. "KeyZ": the physical letter keys of a US keyboard.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    // The scan code follows the key's position, while the character follows the layout: on a
    // French keyboard KeyQ with key "a" gives 'a' with the scan code of Q.
    const std::uint8_t sc = scan::letter(code[3]);
    // Tested before Ctrl, so Alt wins when both are held.
    if (e.alt) return key(0, sc);
    // The letter the layout puts on this key, when it is one.
    char letter = static_cast<char>(code[3] - 'A' + 'a');
    // A longer value, such as "Dead", or a character outside A to Z keeps the US letter. Case is
    // dropped here because Shift and Caps Lock decide it below.
    if (e.key.size() == 1) {
      const char k = e.key[0];
      if (k >= 'a' && k <= 'z') letter = k;
      if (k >= 'A' && k <= 'Z') letter = static_cast<char>(k - 'A' + 'a');
    }
    // Ctrl+A to Ctrl+Z become 1 to 26: for 'c', 'c' - 'a' + 1 = 3.
    if (e.ctrl) return key(static_cast<std::uint8_t>(letter - 'a' + 1), sc);
    // Shift and Caps Lock cancel each other: both together give a small letter.
    const bool upper = e.shift != e.caps_lock;
    return key(static_cast<std::uint8_t>(upper ? letter - 'a' + 'A' : letter), sc);
  }
  for (const Printable& p : kPrintable) {
    if (p.code == code) {
      if (e.alt) return key(0, p.scan);
      return key(static_cast<std::uint8_t>(e.shift ? p.shifted : p.plain), p.scan);
    }
  }
  for (const Control& c : kControls) {
    if (c.code == code) {
      // Shift+Tab has no character of its own, so character 0 with Tab's scan code sets it apart
      // from plain Tab.
      if (code == "Tab" && e.shift) return key(0, c.scan);
      return key(c.ch, c.scan);
    }
  }
  for (const Extended& x : kExtended) {
    if (x.code == code) return key(0, x.scan);
  }
  for (const Keypad& p : kKeypad) {
    if (p.code == code) {
      // Shift reverses Num Lock: with both on, Numpad8 gives character 0 and the scan code of
      // ArrowUp, not '8'.
      const bool digits = e.num_lock != e.shift;
      return digits ? key(static_cast<std::uint8_t>(p.digit), p.scan) : key(0, p.scan);
    }
  }
  // Reached by codes in no table, including Pause and ScrollLock without Ctrl.
  return DomKey{};
}

}  // namespace host
