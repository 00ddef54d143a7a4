// The BIOS timer tick: the PIT's channel 0 at 1,193,182 / 65,536 Hz (about
// 18.2065 Hz) raising IRQ 0, whose BIOS handler (interrupt 08h) counts the
// tick and calls the user timer tick, interrupt 1Ch.
//
// Services:
//   int 08h    increments the BIOS tick count, the double word at
//              0040:006C, then calls int 1Ch.
//   int 1Ch    the user timer tick: the handler in the vector table (entry
//              1Ch), when there is one.
//
// Tick n falls at tick_time(n) (platform/machine_time.h); the first that
// fires is tick 1. The machine's clock runs each when it is due.
#pragma once

#include <cstdint>

#include "platform/machine_time.h"

namespace pc {

struct Machine;

struct TimerState {
  std::uint64_t next_tick = 1;  // the next tick not yet run

  void reset();
};

// When the next tick not yet run is due.
inline MachineTime next_tick_due(const TimerState& timer) { return tick_time(timer.next_tick); }

// Runs the next tick: int 08h, then int 1Ch.
void run_timer_tick(Machine& m);

}  // namespace pc
