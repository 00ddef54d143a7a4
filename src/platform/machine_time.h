// The machine's time base: nanoseconds since program start, and the two
// clocks the show is paced by (the VGA refresh and the BIOS timer tick).
#pragma once

#include <cstdint>

namespace pc {

// Machine time in nanoseconds from program start.
using MachineTime = std::int64_t;

// Wide enough for the products below over any run length.
__extension__ using WideInt = __int128;

constexpr MachineTime kNanosPerSecond = 1'000'000'000;
constexpr MachineTime kNanosPerMilli = 1'000'000;

// The VGA refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz in mode 13h and
// in 80x25 text; the vertical retrace (bit 3 of 3DAh) is the two scan lines
// of vertical sync.
constexpr double kRefreshHz = 25'175'000.0 / (800.0 * 449.0);
constexpr MachineTime kRetraceLength = 2 * 800 * kNanosPerSecond / 25'175'000;

// Start of retrace n. Computed from n, never accumulated, so there is no drift.
constexpr MachineTime retrace_start(std::uint64_t n) {
  return static_cast<MachineTime>((static_cast<WideInt>(n) * 800 * 449 * kNanosPerSecond) / 25'175'000);
}

// Index of the last retrace that started at or before t (the inverse of
// retrace_start, which rounds down).
constexpr std::uint64_t retrace_at_or_before(MachineTime t) {
  auto n = static_cast<std::uint64_t>((static_cast<WideInt>(t) * 25'175'000) /
                                      (static_cast<WideInt>(800) * 449 * kNanosPerSecond));
  while (retrace_start(n + 1) <= t) ++n;
  while (n > 0 && retrace_start(n) > t) --n;
  return n;
}

// The timer chip's input clock, 1,193,182 Hz.
constexpr std::int64_t kPitClockHz = 1'193'182;

// Machine time of PIT clock c (clock 0 at program start), computed from c,
// never accumulated.
constexpr MachineTime pit_clock_time(std::uint64_t c) {
  return static_cast<MachineTime>((static_cast<WideInt>(c) * kNanosPerSecond) / kPitClockHz);
}

// The first PIT clock at or after machine time t.
constexpr std::uint64_t pit_clock_at_or_after(MachineTime t) {
  if (t <= 0) return 0;
  return static_cast<std::uint64_t>((static_cast<WideInt>(t) * kPitClockHz + kNanosPerSecond - 1) / kNanosPerSecond);
}

// The last PIT clock at or before machine time t (t >= 0).
constexpr std::uint64_t pit_clock_at_or_before(MachineTime t) { return pit_clock_at_or_after(t + 1) - 1; }

// The BIOS timer tick: the PIT's 1,193,182 Hz divided by 65,536.
constexpr double kTickHz = 1'193'182.0 / 65'536.0;

// Time of timer tick n at the power-on divisor (tick 0 would be at program
// start; the first one that fires is tick 1).
constexpr MachineTime tick_time(std::uint64_t n) { return pit_clock_time(n * 65'536); }

constexpr double to_seconds(MachineTime t) { return static_cast<double>(t) / 1e9; }
constexpr MachineTime from_seconds(double s) { return static_cast<MachineTime>(s * 1e9 + 0.5); }

}  // namespace pc
