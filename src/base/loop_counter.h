// The one loop index that several of the show's procedures share (the
// staging, the DAC blackout, the dot loops, the flash shape, the scroller).
// No procedure calls another that uses it while its own loop runs.
#pragma once

#include <cstdint>

extern std::uint16_t LoopCounter;

// Program start: LoopCounter 0.
void reset_loop_counter();
