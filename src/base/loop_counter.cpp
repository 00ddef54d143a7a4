#include "base/loop_counter.h"

std::uint16_t LoopCounter;
