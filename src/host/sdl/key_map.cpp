// SDL's USB-order scancodes to the PC's scan code set 1 and BIOS characters.
#include "host/sdl/key_map.h"

namespace host {
namespace {

// Scan codes of SDL_SCANCODE_A .. SDL_SCANCODE_Z.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Printable {
  SDL_Scancode code;
  std::uint8_t scan;
  char plain, shifted;  // on a US keyboard
};
constexpr Printable kPrintable[] = {
    {SDL_SCANCODE_1, 0x02, '1', '!'},          {SDL_SCANCODE_2, 0x03, '2', '@'},
    {SDL_SCANCODE_3, 0x04, '3', '#'},          {SDL_SCANCODE_4, 0x05, '4', '$'},
    {SDL_SCANCODE_5, 0x06, '5', '%'},          {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'},          {SDL_SCANCODE_8, 0x09, '8', '*'},
    {SDL_SCANCODE_9, 0x0A, '9', '('},          {SDL_SCANCODE_0, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},      {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'}, {SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},  {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},      {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},     {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    {SDL_SCANCODE_SPACE, 0x39, ' ', ' '},      {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'}, {SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'},
};

struct Control {
  SDL_Scancode code;
  std::uint8_t scan;
  std::uint8_t ch;
};
constexpr Control kControls[] = {
    {SDL_SCANCODE_RETURN, 0x1C, '\r'},   {SDL_SCANCODE_KP_ENTER, 0x1C, '\r'},
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},   {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, '\t'},
};

struct Extended {
  SDL_Scancode code;
  std::uint8_t scan;
};
constexpr Extended kExtended[] = {
    {SDL_SCANCODE_UP, 0x48},     {SDL_SCANCODE_DOWN, 0x50},     {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},  {SDL_SCANCODE_HOME, 0x47},     {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53}, {SDL_SCANCODE_F1, 0x3B},       {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},     {SDL_SCANCODE_F4, 0x3E},       {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},     {SDL_SCANCODE_F7, 0x41},       {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},     {SDL_SCANCODE_F10, 0x44},      {SDL_SCANCODE_F11, 0x85},
    {SDL_SCANCODE_F12, 0x86},
};

// The keypad's digit keys: a digit with Num Lock on, the cursor key of the
// same scan code with it off.
struct Keypad {
  SDL_Scancode code;
  std::uint8_t scan;
  char digit;
};
constexpr Keypad kKeypad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7'}, {SDL_SCANCODE_KP_8, 0x48, '8'}, {SDL_SCANCODE_KP_9, 0x49, '9'},
    {SDL_SCANCODE_KP_4, 0x4B, '4'}, {SDL_SCANCODE_KP_5, 0x4C, '5'}, {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_1, 0x4F, '1'}, {SDL_SCANCODE_KP_2, 0x50, '2'}, {SDL_SCANCODE_KP_3, 0x51, '3'},
    {SDL_SCANCODE_KP_0, 0x52, '0'}, {SDL_SCANCODE_KP_PERIOD, 0x53, '.'},
};

PcKey key(std::uint8_t ch, std::uint8_t scan) { return PcKey{PcKey::kKey, ch, scan}; }

}  // namespace

PcKey map_key(const SDL_Keysym& k) {
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  const bool alt = (k.mod & KMOD_ALT) != 0;
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  const SDL_Scancode code = k.scancode;

  if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
    return PcKey{PcKey::kCtrlBreak, 0, 0};
  }
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    const std::uint8_t scan = kLetterScan[code - SDL_SCANCODE_A];
    if (alt) return key(0, scan);
    // The letter the layout puts on this key, when it is one.
    char letter = static_cast<char>('a' + (code - SDL_SCANCODE_A));
    if (k.sym >= 'a' && k.sym <= 'z') letter = static_cast<char>(k.sym);
    if (ctrl) return key(static_cast<std::uint8_t>(letter - 'a' + 1), scan);
    const bool upper = shift != ((k.mod & KMOD_CAPS) != 0);
    return key(static_cast<std::uint8_t>(upper ? letter - 'a' + 'A' : letter), scan);
  }
  for (const Printable& p : kPrintable) {
    if (p.code == code) {
      if (alt) return key(0, p.scan);
      return key(static_cast<std::uint8_t>(shift ? p.shifted : p.plain), p.scan);
    }
  }
  for (const Control& c : kControls) {
    if (c.code == code) {
      if (code == SDL_SCANCODE_TAB && shift) return key(0, c.scan);
      return key(c.ch, c.scan);
    }
  }
  for (const Extended& e : kExtended) {
    if (e.code == code) return key(0, e.scan);
  }
  for (const Keypad& p : kKeypad) {
    if (p.code == code) {
      const bool digits = ((k.mod & KMOD_NUM) != 0) != shift;
      return digits ? key(static_cast<std::uint8_t>(p.digit), p.scan) : key(0, p.scan);
    }
  }
  return PcKey{};
}

}  // namespace host
