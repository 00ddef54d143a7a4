// The console run-time: direct screen output with the window, cursor and
// scrolling; colours; the keyboard with extended keys; delays; the
// pseudo-random generator; the Ctrl-Break check.
#include "platform/console.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace pc {
namespace {

// Segment 0040h as a linear address: 0x40 * 16 = 0x400. The offsets added to it below are the
// fields listed in bios.cpp.
constexpr std::uint32_t kBiosData = 0x400;
constexpr std::uint32_t kVideoText = 0xB8000;

// A stored column count of 0 is read as 80, so the row stride in cell() is never zero and the
// window's right edge, columns - 1, cannot wrap to 255.
unsigned screen_columns(const Machine& m) {
  unsigned c = (*m.memory)[kBiosData + 0x4A];
  return c ? c : 80;
}

bool in_text_mode(const Machine& m) { return (*m.memory)[kBiosData + 0x49] != 0x13; }

// These return references into the BIOS data area, so assigning through them moves the stored
// cursor at once. The CRT controller's copy stays stale until bios_set_cursor_position runs.
std::uint8_t& cursor_x(Machine& m) { return (*m.memory)[kBiosData + 0x50]; }
std::uint8_t& cursor_y(Machine& m) { return (*m.memory)[kBiosData + 0x51]; }

// Takes 0-based screen coordinates, not window ones, and points at the character byte with the
// attribute byte after it. With 80 columns, x = 5 and y = 2 give 0xB8000 + 2 * 165 = 0xB814A.
std::uint8_t* cell(Machine& m, unsigned x, unsigned y) {
  return &(*m.memory)[kVideoText + 2 * (y * screen_columns(m) + x)];
}

// Scrolls the window up by one line; the new bottom line is blank in the
// current attribute.
void scroll_window(Machine& m) {
  const ConsoleState& c = m.console;
  // Rows go from top to bottom so that each one is read before it is overwritten.
  for (unsigned y = c.window_top; y < c.window_bottom; ++y) {
    for (unsigned x = c.window_left; x <= c.window_right; ++x) {
      std::uint8_t* to = cell(m, x, y);
      const std::uint8_t* from = cell(m, x, y + 1);
      to[0] = from[0];
      to[1] = from[1];
    }
  }
  for (unsigned x = c.window_left; x <= c.window_right; ++x) {
    std::uint8_t* p = cell(m, x, c.window_bottom);
    p[0] = ' ';
    p[1] = c.attribute;
  }
}

// Keeps the column; carriage return is a separate character. A cursor at or below the window's
// bottom ends on the bottom row, in mode 13h too, where nothing is scrolled.
void line_feed(Machine& m) {
  if (cursor_y(m) >= m.console.window_bottom) {
    if (in_text_mode(m)) scroll_window(m);
    cursor_y(m) = m.console.window_bottom;
  } else {
    ++cursor_y(m);
  }
}

// One character through the console driver, with no break check.
void put_char(Machine& m, std::uint8_t ch) {
  m.host->console_output(ch);
  ConsoleState& c = m.console;
  switch (ch) {
    case 7:  // bell: no sound card beeper here
      break;
    case 8:
      if (cursor_x(m) > c.window_left) --cursor_x(m);
      break;
    case 10:
      line_feed(m);
      break;
    case 13:
      cursor_x(m) = c.window_left;
      break;
    default:
      if (in_text_mode(m)) {
        std::uint8_t* p = cell(m, cursor_x(m), cursor_y(m));
        p[0] = ch;
        p[1] = c.attribute;
      }
      // The wrap comes right after the last column is written, not before the next character. A
      // character put in the bottom right cell therefore scrolls the window at once.
      if (cursor_x(m) >= c.window_right) {
        cursor_x(m) = c.window_left;
        line_feed(m);
      } else {
        ++cursor_x(m);
      }
      break;
  }
  // The cursor bytes are already up to date here; the call is needed to carry them into the CRT
  // controller's location registers.
  bios_set_cursor_position(cursor_x(m), cursor_y(m));
}

// Acts on a noted Ctrl-Break: empties the keyboard buffer, writes "^C" and a
// line end, and ends the program with exit code 255.
void act_on_break(Machine& m) {
  if (!m.console.break_noted) return;
  m.console.break_noted = false;
  m.console.pending_scan = false;
  // Setting the head equal to the tail makes the ring buffer empty.
  write_memory_word(0x0040, kKeyboardHead, read_memory_word(0x0040, kKeyboardTail));
  // put_char is used because write_char would run the break check again from inside it.
  put_char(m, '^');
  put_char(m, 'C');
  put_char(m, 13);
  put_char(m, 10);
  // terminate throws ProgramEnd, so the console call that noticed the break never goes on to its
  // own output or key.
  terminate(255);
}

// Every console write and read key: input the host holds, a requested stop,
// a noted Ctrl-Break.
void before_console_call(Machine& m) {
  m.check_stop();
  m.host->poll_input(m);
  m.check_stop();
  act_on_break(m);
}

}  // namespace

void console_start() {
  Machine& m = current_machine();
  std::uint8_t mode = (*m.memory)[kBiosData + 0x49];
  // The mode must be settled first, since the column count, the cursor and the cell sampled below
  // all depend on it.
  if (!(mode <= 3 || mode == 7)) bios_set_video_mode(3);
  ConsoleState& c = m.console;
  c.window_left = c.window_top = 0;
  c.window_right = static_cast<std::uint8_t>(screen_columns(m) - 1);
  c.window_bottom = 24;
  // The mask drops the blink bit: a cell attribute of 0x87 gives 0x07.
  c.startup_attribute = static_cast<std::uint8_t>(cell(m, cursor_x(m), cursor_y(m))[1] & 0x7F);
  c.attribute = c.startup_attribute;
  c.break_check = true;
  c.break_noted = false;
  c.pending_scan = false;
}

void write_char(std::uint8_t ch) {
  Machine& m = current_machine();
  before_console_call(m);
  put_char(m, ch);
}

void write_string(std::string_view s) {
  Machine& m = current_machine();
  // Checked once for the whole string, so a break noted while it is being written waits for the
  // next console call.
  before_console_call(m);
  for (char ch : s) put_char(m, static_cast<std::uint8_t>(ch));
}

void write_line_end() {
  Machine& m = current_machine();
  before_console_call(m);
  put_char(m, 13);
  put_char(m, 10);
}

void write_dos_direct(std::string_view s) {
  Machine& m = current_machine();
  for (char ch : s) put_char(m, static_cast<std::uint8_t>(ch));
}

void position_cursor(int column, int row) {
  Machine& m = current_machine();
  const ConsoleState& c = m.console;
  // Worked out in int so that the range test comes before narrowing: column 257 gives x = 256 and
  // is refused, where 8 bits would have made it 0.
  int x = c.window_left + column - 1;
  int y = c.window_top + row - 1;
  if (column < 1 || row < 1 || x > c.window_right || y > c.window_bottom) return;
  bios_set_cursor_position(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
}

int cursor_column() {
  Machine& m = current_machine();
  return cursor_x(m) - m.console.window_left + 1;
}

int cursor_row() {
  Machine& m = current_machine();
  return cursor_y(m) - m.console.window_top + 1;
}

void set_text_colour(std::uint8_t colour) {
  ConsoleState& c = current_machine().console;
  if (colour & 0xF0) colour = static_cast<std::uint8_t>((colour & 15) | 128);
  // Keeps the background (bits 4-6) and replaces foreground and blink. With attribute 0x17, colour
  // 0x1E first becomes 0x8E and the result is 0x9E.
  c.attribute = static_cast<std::uint8_t>((c.attribute & 112) | colour);
}

std::uint8_t text_attribute() { return current_machine().console.attribute; }

void clear_screen() {
  Machine& m = current_machine();
  const ConsoleState& c = m.console;
  // In mode 13h the pixels are left alone and only the cursor goes home.
  if (in_text_mode(m)) {
    for (unsigned y = c.window_top; y <= c.window_bottom; ++y) {
      for (unsigned x = c.window_left; x <= c.window_right; ++x) {
        std::uint8_t* p = cell(m, x, y);
        p[0] = ' ';
        p[1] = c.attribute;
      }
    }
  }
  bios_set_cursor_position(c.window_left, c.window_top);
}

void set_text_mode(std::uint8_t mode) {
  if (mode >= 4 && mode != 7) mode = 3;
  bios_set_video_mode(mode);
  Machine& m = current_machine();
  ConsoleState& c = m.console;
  c.window_left = c.window_top = 0;
  // Must follow the mode set, which stores the new column count: a 40-column mode gives 39.
  c.window_right = static_cast<std::uint8_t>(screen_columns(m) - 1);
  c.window_bottom = 24;
  c.attribute = c.startup_attribute;
}

bool key_waiting() {
  Machine& m = current_machine();
  m.check_stop();
  m.host->poll_input(m);
  m.check_stop();
  // Polls the host but does not act on a break; a noted one stays for the next write or read_key.
  return m.console.pending_scan || bios_key_available(m);
}

std::uint8_t read_key() {
  Machine& m = current_machine();
  before_console_call(m);
  ConsoleState& c = m.console;
  if (c.pending_scan) {
    c.pending_scan = false;
    return c.pending_scan_code;
  }
  std::uint8_t ch = 0, sc = 0;
  // The break check sits inside the loop so that a Ctrl-Break typed during the wait ends the
  // program without needing another key.
  while (!bios_take_key(m, ch, sc)) {
    m.wait_for_key();
    act_on_break(m);
  }
  // Character 0 marks an extended key. Its scan code is kept for the next call, and until then
  // key_waiting reports true even with an empty buffer.
  if (ch == 0) {
    c.pending_scan = true;
    c.pending_scan_code = sc;
  }
  return ch;
}

void delay_ms(std::uint16_t ms) {
  Machine& m = current_machine();
  if (ms == 0) return;
  m.advance_to(m.now + static_cast<MachineTime>(ms) * kNanosPerMilli);
}

std::uint16_t random_n(std::uint16_t n) {
  Machine& m = current_machine();
  m.random_seed = m.random_seed * 134775813u + 1u;
  // The 64-bit product's upper half scales the seed to 0..n-1: seed 0x80000000 with n = 6 gives 3.
  // For n = 0 the result is 0, yet the seed has still advanced.
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(m.random_seed) * n) >> 32);
}

std::uint32_t random_seed() { return current_machine().random_seed; }
// The seed is the generator's whole state, so putting back a value read earlier repeats the same
// sequence.
void set_random_seed(std::uint32_t seed) { current_machine().random_seed = seed; }

void set_break_check(bool on) { current_machine().console.break_check = on; }
bool break_check() { return current_machine().console.break_check; }

}  // namespace pc
