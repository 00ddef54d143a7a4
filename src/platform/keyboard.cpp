// The BIOS keyboard buffer: a ring of 16 two-byte slots in the BIOS data
// area between the offsets at 0040:0080 and 0040:0082, with its head and
// tail pointers at 0040:001A and 0040:001C.
#include "platform/keyboard.h"

#include "platform/machine.h"

namespace pc {
namespace {

constexpr std::uint32_t kBiosData = 0x400;

std::uint16_t bda_word(const Machine& m, std::uint16_t offset) {
  const auto& mem = *m.memory;
  return static_cast<std::uint16_t>(mem[kBiosData + offset] | (mem[kBiosData + offset + 1] << 8));
}

void set_bda_word(Machine& m, std::uint16_t offset, std::uint16_t value) {
  auto& mem = *m.memory;
  mem[kBiosData + offset] = static_cast<std::uint8_t>(value);
  mem[kBiosData + offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The buffer's bounds as the BIOS data area gives them, kept sane so that a
// stray write to the pointers cannot send the BIOS outside its data area.
void buffer_bounds(const Machine& m, std::uint16_t& start, std::uint16_t& end) {
  start = bda_word(m, 0x80);
  end = bda_word(m, 0x82);
  if (start < 0x1E || end > 0xFE || end <= start + 2 || ((end - start) & 1)) {
    start = kKeyboardBufferStart;
    end = kKeyboardBufferEnd;
  }
}

std::uint16_t next_slot(std::uint16_t p, std::uint16_t start, std::uint16_t end) {
  p = static_cast<std::uint16_t>(p + 2);
  return p >= end ? start : p;
}

bool in_buffer(std::uint16_t p, std::uint16_t start, std::uint16_t end) {
  return p >= start && p < end && ((p - start) & 1) == 0;
}

}  // namespace

void bios_keyboard_reset(Machine& m) {
  set_bda_word(m, 0x80, kKeyboardBufferStart);
  set_bda_word(m, 0x82, kKeyboardBufferEnd);
  set_bda_word(m, kKeyboardHead, kKeyboardBufferStart);
  set_bda_word(m, kKeyboardTail, kKeyboardBufferStart);
}

bool bios_store_key(Machine& m, std::uint8_t ch, std::uint8_t sc) {
  std::uint16_t start, end;
  buffer_bounds(m, start, end);
  std::uint16_t head = bda_word(m, kKeyboardHead);
  std::uint16_t tail = bda_word(m, kKeyboardTail);
  if (!in_buffer(tail, start, end) || !in_buffer(head, start, end)) {
    head = tail = start;
    set_bda_word(m, kKeyboardHead, head);
  }
  std::uint16_t next = next_slot(tail, start, end);
  if (next == head) return false;  // full: the key is dropped
  (*m.memory)[kBiosData + tail] = ch;
  (*m.memory)[kBiosData + tail + 1] = sc;
  set_bda_word(m, kKeyboardTail, next);
  return true;
}

bool bios_key_available(const Machine& m) { return bda_word(m, kKeyboardHead) != bda_word(m, kKeyboardTail); }

bool bios_take_key(Machine& m, std::uint8_t& ch, std::uint8_t& sc) {
  std::uint16_t start, end;
  buffer_bounds(m, start, end);
  std::uint16_t head = bda_word(m, kKeyboardHead);
  std::uint16_t tail = bda_word(m, kKeyboardTail);
  if (head == tail) return false;
  if (!in_buffer(head, start, end)) {
    set_bda_word(m, kKeyboardHead, tail);
    return false;
  }
  ch = (*m.memory)[kBiosData + head];
  sc = (*m.memory)[kBiosData + head + 1];
  set_bda_word(m, kKeyboardHead, next_slot(head, start, end));
  return true;
}

}  // namespace pc
