// The motion of the dot text, once a frame: the lift, the flash trigger,
// the dissolve and the change to the next line; and the drawing of the dots.
#pragma once

#include <cstdint>

// 1 while the current line dissolves.
extern std::uint8_t Dissolving;
// Dissolve frames since the dissolve was last armed.
extern std::uint16_t DissolveTicks;

// Program start: not dissolving, DissolveTicks 0.
void reset_dot_animation_state();

// Lifts the current line, switches the flash shape, dissolves the line and
// lays out the next one when the line has risen far enough.
void animate_dots();
// Draws every active dot up to LastDot as a 2x2 block in colour X + Y.
void draw_dots();
