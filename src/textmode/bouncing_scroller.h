// The bouncing text screen: the decoded 50-row screen glides up and down the
// 80x25 text display, one scan line per refresh, until a key is pressed.
#pragma once

#include <cstdint>

// The TextScreen row copied to the top line of the text memory, 0 to 19.
extern std::int16_t TopRow;
// 1: forward (the top row grows, the text rises); 0: backward.
extern std::uint8_t ScrollDirection;

// Program start: TopRow 0, ScrollDirection 0.
void reset_scroller_state();

// Decodes the crunched screen, bounces it until a key waits after a whole row
// step, reads that key, shows the cursor and sets text modes 1 and then 3.
void bounce_text_screen();
