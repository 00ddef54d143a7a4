/*
 * Holds the storage of the shared loop index and zeroes it.
 */
#include "base/loop_counter.h"

std::uint16_t LoopCounter;

void reset_loop_counter() { LoopCounter = 0; }
