// The typewriter with its spinner: every character, spinner characters
// included, goes through the console at the cursor in the current text
// colour.
#include "textmode/typewriter.h"

#include "platform/console.h"

namespace {

// The spinner's four characters in turn: hyphen, slash, the code page 437
// single vertical line, backslash.
constexpr std::uint8_t kSpinner[4] = {0x2D, 0x2F, 0xB3, 0x5C};

// Random 17 gives 0 to 16; the console turns 16 into blinking black.
constexpr std::uint16_t kSpinnerColours = 17;

void draw_spinner_colour(bool random_spinner_colours) {
  if (random_spinner_colours) pc::set_text_colour(static_cast<std::uint8_t>(pc::random_n(kSpinnerColours)));
}

void wait(std::int16_t ms) { pc::delay_ms(static_cast<std::uint16_t>(ms)); }

}  // namespace

void type_text(pc::String255 text, std::int16_t column, std::uint8_t row, bool random_spinner_colours, bool spinner,
               std::uint8_t colour, std::int16_t delay) {
  pc::position_cursor(column, row);
  pc::set_text_colour(colour);
  // Counting up to the length (rather than until it is met) lets an empty
  // text end at once.
  for (std::uint16_t i = 1; i <= text.length; ++i) {
    const int place = column - 1 + i;
    if (!spinner) {
      wait(delay);
    } else {
      const std::int16_t quarter = static_cast<std::int16_t>(delay / 4);
      for (int step = 0; step < 4; ++step) {
        draw_spinner_colour(random_spinner_colours);
        if (step > 0) wait(quarter);
        pc::position_cursor(place, row);
        pc::write_char(kSpinner[step]);
      }
      draw_spinner_colour(random_spinner_colours);
      wait(quarter);
    }
    pc::set_text_colour(colour);
    pc::position_cursor(place, row);
    pc::write_char(static_cast<std::uint8_t>(text[i]));
  }
}
