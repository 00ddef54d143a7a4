// SDL's USB-order scancodes to the PC's scan code set 1 and BIOS characters.
#include "host/sdl/key_map.h"

#include "platform/keyboard.h"

namespace host {
namespace {

namespace scan = pc::scan;

// SDL_SCANCODE_A .. SDL_SCANCODE_Z are in alphabetical order, as
// pc::scan::kLetters is.
static_assert(SDL_SCANCODE_Z - SDL_SCANCODE_A == 25);

// Keys whose character depends on shift alone; Caps Lock and Ctrl do not affect them, and Alt
// replaces the character with 0.
struct Printable {
  SDL_Scancode code;
  std::uint8_t scan;
  char plain, shifted;  // on a US keyboard
};
// Searched by SDL scancode, so two keys may share a PC scan code: the main slash and the keypad's
// are both 0x35. Keypad operators repeat their character in both columns, which makes shift
// harmless.
constexpr Printable kPrintable[] = {
    {SDL_SCANCODE_1, scan::digit('1'), '1', '!'}, {SDL_SCANCODE_2, scan::digit('2'), '2', '@'},
    {SDL_SCANCODE_3, scan::digit('3'), '3', '#'}, {SDL_SCANCODE_4, scan::digit('4'), '4', '$'},
    {SDL_SCANCODE_5, scan::digit('5'), '5', '%'}, {SDL_SCANCODE_6, scan::digit('6'), '6', '^'},
    {SDL_SCANCODE_7, scan::digit('7'), '7', '&'}, {SDL_SCANCODE_8, scan::digit('8'), '8', '*'},
    {SDL_SCANCODE_9, scan::digit('9'), '9', '('}, {SDL_SCANCODE_0, scan::digit('0'), '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},         {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},   {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},    {SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},     {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},         {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},        {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    {SDL_SCANCODE_SPACE, scan::kSpace, ' ', ' '}, {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'},   {SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'},
};

// Keys with one fixed character whatever the modifiers, except for Shift+Tab, which map_key
// handles itself.
struct Control {
  SDL_Scancode code;
  std::uint8_t scan;
  std::uint8_t ch;
};
constexpr Control kControls[] = {
    {SDL_SCANCODE_RETURN, scan::kEnter, '\r'}, {SDL_SCANCODE_KP_ENTER, scan::kEnter, '\r'},
    {SDL_SCANCODE_ESCAPE, scan::kEsc, 0x1B},   {SDL_SCANCODE_BACKSPACE, scan::kBackspace, 0x08},
    {SDL_SCANCODE_TAB, scan::kTab, '\t'},
};

// Keys without a character: they are reported with 0, so only the scan code tells them apart.
// Modifiers do not change the result.
struct Extended {
  SDL_Scancode code;
  std::uint8_t scan;
};
constexpr Extended kExtended[] = {
    {SDL_SCANCODE_UP, scan::kUp},
    {SDL_SCANCODE_DOWN, scan::kDown},
    {SDL_SCANCODE_LEFT, scan::kLeft},
    {SDL_SCANCODE_RIGHT, scan::kRight},
    {SDL_SCANCODE_HOME, scan::kHome},
    {SDL_SCANCODE_END, scan::kEnd},
    {SDL_SCANCODE_PAGEUP, scan::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, scan::kPageDown},
    {SDL_SCANCODE_INSERT, scan::kInsert},
    {SDL_SCANCODE_DELETE, scan::kDelete},
    {SDL_SCANCODE_F1, scan::function_key(1)},
    {SDL_SCANCODE_F2, scan::function_key(2)},
    {SDL_SCANCODE_F3, scan::function_key(3)},
    {SDL_SCANCODE_F4, scan::function_key(4)},
    {SDL_SCANCODE_F5, scan::function_key(5)},
    {SDL_SCANCODE_F6, scan::function_key(6)},
    {SDL_SCANCODE_F7, scan::function_key(7)},
    {SDL_SCANCODE_F8, scan::function_key(8)},
    {SDL_SCANCODE_F9, scan::function_key(9)},
    {SDL_SCANCODE_F10, scan::function_key(10)},
    {SDL_SCANCODE_F11, scan::function_key(11)},
    {SDL_SCANCODE_F12, scan::function_key(12)},
};

// The keypad's digit keys: a digit with Num Lock on, the cursor key of the
// same scan code with it off.
struct Keypad {
  // With 7 on the keypad, the result is '7' or character 0, both with the scan code of Home.
  SDL_Scancode code;
  std::uint8_t scan;
  char digit;
};
constexpr Keypad kKeypad[] = {
    {SDL_SCANCODE_KP_7, scan::kHome, '7'},        {SDL_SCANCODE_KP_8, scan::kUp, '8'},
    {SDL_SCANCODE_KP_9, scan::kPageUp, '9'},      {SDL_SCANCODE_KP_4, scan::kLeft, '4'},
    {SDL_SCANCODE_KP_5, scan::kKeypad5, '5'},     {SDL_SCANCODE_KP_6, scan::kRight, '6'},
    {SDL_SCANCODE_KP_1, scan::kEnd, '1'},         {SDL_SCANCODE_KP_2, scan::kDown, '2'},
    {SDL_SCANCODE_KP_3, scan::kPageDown, '3'},    {SDL_SCANCODE_KP_0, scan::kInsert, '0'},
    {SDL_SCANCODE_KP_PERIOD, scan::kDelete, '.'},
};

PcKey key(std::uint8_t ch, std::uint8_t scan) { return PcKey{PcKey::kKey, ch, scan}; }

}  // namespace

// Goes from the special case to the tables and returns at the first match, so the order of the
// tests decides which modifier wins. A key found nowhere falls through to an empty PcKey of kind
// kNone.
PcKey map_key(const SDL_Keysym& k) {
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  const bool alt = (k.mod & KMOD_ALT) != 0;
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  const SDL_Scancode code = k.scancode;

  // Tested first because neither key is in a table: without Ctrl they give nothing.
  if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
    return PcKey{PcKey::kCtrlBreak, 0, 0};
  }
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    // The range test above keeps this index within 0 to 25.
    const std::uint8_t sc = scan::kLetters[code - SDL_SCANCODE_A];
    // Alt is tested before Ctrl, so Ctrl+Alt with a letter counts as Alt.
    if (alt) return key(0, sc);
    // The letter the layout puts on this key, when it is one.
    char letter = static_cast<char>('a' + (code - SDL_SCANCODE_A));
    // The scan code follows the key's position, the character follows the layout: on a German
    // keyboard the key at the US Y position reports 'z', giving 'z' with the scan code of Y. A
    // symbol outside a to z keeps the US letter.
    if (k.sym >= 'a' && k.sym <= 'z') letter = static_cast<char>(k.sym);
    // Ctrl+A to Ctrl+Z are 1 to 26: for 'c', 99 - 97 + 1 = 3.
    if (ctrl) return key(static_cast<std::uint8_t>(letter - 'a' + 1), sc);
    // Shift and Caps Lock cancel each other: both together give a small letter.
    const bool upper = shift != ((k.mod & KMOD_CAPS) != 0);
    return key(static_cast<std::uint8_t>(upper ? letter - 'a' + 'A' : letter), sc);
  }
  for (const Printable& p : kPrintable) {
    if (p.code == code) {
      if (alt) return key(0, p.scan);
      return key(static_cast<std::uint8_t>(shift ? p.shifted : p.plain), p.scan);
    }
  }
  for (const Control& c : kControls) {
    if (c.code == code) {
      // Character 0 with Tab's scan code is how a program tells Shift+Tab from Tab, whose
      // character is 9.
      if (code == SDL_SCANCODE_TAB && shift) return key(0, c.scan);
      return key(c.ch, c.scan);
    }
  }
  for (const Extended& e : kExtended) {
    if (e.code == code) return key(0, e.scan);
  }
  for (const Keypad& p : kKeypad) {
    if (p.code == code) {
      // Shift reverses Num Lock: with both on, keypad 7 acts as Home.
      const bool digits = ((k.mod & KMOD_NUM) != 0) != shift;
      return digits ? key(static_cast<std::uint8_t>(p.digit), p.scan) : key(0, p.scan);
    }
  }
  return PcKey{};
}

}  // namespace host
