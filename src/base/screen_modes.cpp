// The show's screen-mode and cursor operations: each is one BIOS video call.
#include "base/screen_modes.h"

#include "platform/bios.h"

void set_graphics_mode() { pc::bios_set_video_mode(0x13); }

void switch_to_text_mode() {
  pc::enable_interrupts();
  pc::bios_set_video_mode(0x03);
}

void hide_cursor() { pc::bios_set_cursor_shape(0x2000); }

void blank_cursor() { pc::bios_set_cursor_shape(0x2020); }

void show_cursor() { pc::bios_set_cursor_shape(0x0C0D); }
