// The pacing of the display: the wait for the start of the vertical
// retrace, shared by the graphics show's frames and fades and the text
// screen's glide.
#pragma once

// Returns at the start of a vertical retrace: first waits out a retrace
// already under way, then waits for the next one to begin.
void wait_for_vertical_retrace();
