// The BIOS keyboard buffer in the BIOS data area, as interrupt 9 fills it
// and interrupt 16h empties it.
//
//   0040:001A  head pointer (offset of the oldest key, from 0040:0000)
//   0040:001C  tail pointer (offset where the next key goes)
//   0040:001E  16 slots of two bytes: character code, then scan code
//   0040:0080  buffer start (001Eh), 0040:0082 buffer end (003Eh)
//
// The buffer is empty when head = tail; one slot always stays free, so at
// most 15 keys wait and a key that does not fit is dropped (the BIOS beeps).
#pragma once

#include <cstdint>

namespace pc {

struct Machine;

constexpr std::uint16_t kKeyboardHead = 0x001A;
constexpr std::uint16_t kKeyboardTail = 0x001C;
constexpr std::uint16_t kKeyboardBufferStart = 0x001E;
constexpr std::uint16_t kKeyboardBufferEnd = 0x003E;

// Scan codes (set 1, as the BIOS stores them) of the keys the hosts can
// type: the named keys, the letters and the digits of the US layout.
namespace scan {
constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr std::uint8_t kHome = 0x47, kEnd = 0x4F, kPageUp = 0x49, kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53;
constexpr std::uint8_t kKeypad5 = 0x4C;  // the keypad's centre key
constexpr std::uint8_t kF1 = 0x3B;       // F1..F10 are 3Bh..44h
constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;

// The letter keys a to z, in alphabetical order.
inline constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The digit keys of the top row, 0 to 9 (0 is the last of the row).
inline constexpr std::uint8_t kDigits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// The key of letter c (either case); 0 for anything else.
constexpr std::uint8_t letter(char c) {
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  return 0;
}
// The key of digit c; 0 for anything else.
constexpr std::uint8_t digit(char c) { return c >= '0' && c <= '9' ? kDigits[c - '0'] : 0; }
// Function key Fn, n from 1 to 12; 0 for any other n.
constexpr std::uint8_t function_key(unsigned n) {
  if (n >= 1 && n <= 10) return static_cast<std::uint8_t>(kF1 + n - 1);
  return n == 11 ? kF11 : n == 12 ? kF12 : 0;
}
}  // namespace scan

// Puts a key into the BIOS buffer: ch is the character code (0 for an
// extended key), sc its scan code. Returns false when the buffer was full.
bool bios_store_key(Machine& m, std::uint8_t ch, std::uint8_t sc);

// Takes the oldest key out of the buffer; false when it is empty.
bool bios_take_key(Machine& m, std::uint8_t& ch, std::uint8_t& sc);

bool bios_key_available(const Machine& m);

void bios_keyboard_reset(Machine& m);

}  // namespace pc
