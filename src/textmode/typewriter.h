// The typewriter: text typed one character at a time, each preceded by a
// spinning bar at its place.
#pragma once

#include <cstdint>

#include "platform/pascal_string.h"

// Types text at (column, row) in colour, delay milliseconds a character.
// With the spinner on, "-", "/", a vertical bar and "\" turn at each place for
// delay div 4 milliseconds each, in pseudo-random colours (random 17, drawn
// five times a character) when random_spinner_colours is on, else in colour;
// with it off, the whole delay comes before the character. Leaves the cursor
// just right of the last character; an empty text types nothing.
void type_text(pc::String255 text, std::int16_t column, std::uint8_t row, bool random_spinner_colours, bool spinner,
               std::uint8_t colour, std::int16_t delay);
