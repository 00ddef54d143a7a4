// The closing: back to text mode, the bouncing text screen until a key, the
// music faded while the credit line types itself, the music stopped and its
// block released, and the end of the program with exit code 0.
#include <cstring>

#include "assets/assets.h"
#include "base/screen_modes.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pascal_string.h"
#include "show/show.h"
#include "textmode/bouncing_scroller.h"
#include "textmode/typewriter.h"

namespace {

constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::int16_t kCreditDelay = 20;   // milliseconds a character of "Coded By "
constexpr std::int16_t kHandleDelay = 50;   // milliseconds a character of the handle
constexpr std::uint16_t kFinalPause = 250;  // milliseconds before the exit

// The author's eight-character handle, put together from its pieces only now.
pc::String255 assemble_handle() {
  pc::String255 handle;
  for (std::size_t i = 0; i < std::strlen(HandleHead); ++i) handle.text[handle.length++] = HandleHead[i];
  handle.text[handle.length++] = HandleSeparator;
  for (std::size_t i = 0; i < std::strlen(HandleTail); ++i) handle.text[handle.length++] = HandleTail[i];
  return handle;
}

// Characters first to first + count - 1 (counted from 1) of s.
pc::String255 copy_of(const pc::String255& s, std::size_t first, std::size_t count) {
  return pc::String255(s.view().substr(first - 1, count));
}

void type_credit_line() {
  const pc::String255 handle = assemble_handle();
  type_text(pc::String255("Coded By "), 1, static_cast<std::uint8_t>(pc::cursor_row()), true, true, kWhite,
            kCreditDelay);
  type_text(copy_of(handle, 1, 4), static_cast<std::int16_t>(pc::cursor_column()),
            static_cast<std::uint8_t>(pc::cursor_row()), true, true, kWhite, kHandleDelay);
  type_text(copy_of(handle, 5, 1), static_cast<std::int16_t>(pc::cursor_column()),
            static_cast<std::uint8_t>(pc::cursor_row()), true, true, kLightGrey, kHandleDelay);
  type_text(copy_of(handle, 6, 3), static_cast<std::int16_t>(pc::cursor_column()),
            static_cast<std::uint8_t>(pc::cursor_row()), true, true, kWhite, kHandleDelay);
}

}  // namespace

void closing_credits() {
  // The key that ended the graphics show is still waiting.
  if (pc::key_waiting()) pc::read_key();
  switch_to_text_mode();
  bounce_text_screen();
  fade_out_music();
  pc::clear_screen();
  blank_cursor();
  type_credit_line();
  pc::set_text_colour(kLightGrey);
  show_cursor();
  pc::write_line_end();
  stop_music();
  release_module(MusicRecord);
  pc::delay_ms(kFinalPause);
  pc::terminate(0);
}
