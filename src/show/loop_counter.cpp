/*
 * Defines the counter, zero at program start, that steps share.
 */
#include "show/loop_counter.h"

std::uint16_t LoopCounter;
