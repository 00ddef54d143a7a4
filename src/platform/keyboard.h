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

// Scan codes of the keys the hosts can type.
namespace scan {
constexpr std::uint8_t kEsc = 0x01, kEnter = 0x1C, kSpace = 0x39;
constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr std::uint8_t kHome = 0x47, kEnd = 0x4F, kPageUp = 0x49, kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53;
constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
}  // namespace scan

// Puts a key into the BIOS buffer: ch is the character code (0 for an
// extended key), sc its scan code. Returns false when the buffer was full.
bool bios_store_key(Machine& m, std::uint8_t ch, std::uint8_t sc);

// Takes the oldest key out of the buffer; false when it is empty.
bool bios_take_key(Machine& m, std::uint8_t& ch, std::uint8_t& sc);

bool bios_key_available(const Machine& m);

void bios_keyboard_reset(Machine& m);

}  // namespace pc
