// The console run-time: text output with colours and cursor, the keyboard,
// delays, the pseudo-random generator and the Ctrl-Break check.
//
// Output goes straight to text memory at the cursor in the current attribute
// (carriage return, line feed, backspace and bell are handled; the window
// scrolls at its bottom), and every character is also handed to the host.
// Columns and rows are counted from 1 within the window (the whole screen).
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// Console start-up (run once before the program's own code): switches to
// mode 3 when the display is in a mode other than 0-3 or 7, takes the
// start-up attribute from the cell under the cursor, turns the Ctrl-Break
// check on.
void console_start();

// Writes, each followed by the flush and the output status check (which
// always passes) and by the Ctrl-Break check.
void write_char(std::uint8_t ch);
void write_string(std::string_view s);
void write_line_end();
// DOS direct console output: no status check, no Ctrl-Break check (the
// run-time error exit writes its message this way).
void write_dos_direct(std::string_view s);

void position_cursor(int column, int row);  // ignored when outside the window
int cursor_column();
int cursor_row();

// A colour with any of bits 4-7 set becomes (c and 15) or 128 (blinking);
// then attribute := (attribute and 112) or c.
void set_text_colour(std::uint8_t colour);
std::uint8_t text_attribute();

void clear_screen();

// Sets BIOS mode n (4 or more, other than 7, is taken as 3), resets the window
// to the whole screen and the attribute to the start-up attribute.
void set_text_mode(std::uint8_t mode);

// True when a key is in the BIOS buffer or the second code of an extended key
// is pending. Consumes nothing.
bool key_waiting();
// Waits for and consumes the next key: a character code, or 0 and then the
// scan code at the next call for an extended key.
std::uint8_t read_key();

// Waits ms milliseconds of machine time; 0 returns at once.
void delay_ms(std::uint16_t ms);

// seed := seed * 134775813 + 1 (mod 2^32); result (seed * n) div 2^32.
std::uint16_t random_n(std::uint16_t n);
std::uint32_t random_seed();
void set_random_seed(std::uint32_t seed);

// The Ctrl-Break check flag. While on, a Ctrl-Break typed at the keyboard is
// noted and acted on at the next console write or read key: the keyboard
// buffer is emptied, "^C" and a line end are written, and the program ends
// with exit code 255. A break noted while the flag was on is acted on even
// after the flag was turned off.
void set_break_check(bool on);
bool break_check();

}  // namespace pc
