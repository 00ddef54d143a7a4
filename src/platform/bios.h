// The BIOS services the show calls: interrupt 10h (video) and the interrupt
// vector table.
//
//   int 10h AH=00h        set video mode AL
//   int 10h AH=01h        set cursor shape CX (CH bits 0-4 start line,
//                         bit 5 cursor off; CL end line)
//   int 10h AX=1130h BH=3 pointer to the 8x8 character font (ES:BP)
//   int 08h               IRQ 0 from the timer chip (platform/timer.h)
//   int 1Ch               user timer tick, called from int 08h at 18.2 Hz
#pragma once

#include <cstdint>

namespace pc {

// Sets video mode m (1, 3 or 13h; any other text mode number is taken as 3):
// clears its memory, resets the CRT controller (preset row scan 0), loads the
// mode's default palette, puts the cursor at the top left with the default
// shape (lines 6-7).
void bios_set_video_mode(std::uint8_t mode);

// The current BIOS video mode (0040:0049).
std::uint8_t bios_video_mode();

void bios_set_cursor_shape(std::uint16_t cx);

// BIOS cursor position (0-based), kept in the BIOS data area and the CRT
// controller's cursor location.
void bios_set_cursor_position(std::uint8_t column, std::uint8_t row);

// int 10h AX=1130h BH=03h: the far address of the 8x8 font, 8 bytes a
// character, top row first, most significant bit leftmost; 256 characters
// of code page 437.
const std::uint8_t* bios_get_font_8x8();

// Sets the processor's interrupt flag (STI).
void enable_interrupts();

// The vector table entries the show uses. A handler is a plain procedure, run
// on the current machine when its interrupt fires (08h: IRQ 0; 1Ch: from
// the BIOS's 08h handler).
using InterruptHandler = void (*)();
InterruptHandler get_interrupt_vector(std::uint8_t number);
void set_interrupt_vector(std::uint8_t number, InterruptHandler handler);

}  // namespace pc
