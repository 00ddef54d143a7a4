// The five screen-mode and cursor operations of the show, each one BIOS
// video call.
#pragma once

void set_graphics_mode();    // mode 13h
void switch_to_text_mode();  // interrupts on, then mode 3
void hide_cursor();          // cursor shape 2000h
void blank_cursor();         // cursor shape 2020h
void show_cursor();          // cursor shape 0C0Dh: scan lines 12 to 13
