// The timer chip (an 8253/8254 PIT) channel 0, clocked at 1,193,182 Hz and
// raising IRQ 0, and the BIOS's handler of that interrupt (08h), which counts
// the tick and calls the user timer tick, interrupt 1Ch.
//
// Ports:
//   43h write  control word:
//                bits 7-6  counter: 0 channel 0; 1, 2 channels 1 and 2 (not
//                          modelled: ignored); 3 read-back (8254)
//                bits 5-4  access: 0 latch the count, 1 low byte, 2 high
//                          byte, 3 low byte then high byte
//                bits 3-1  mode 0-5 (6 and 7 are 2 and 3)
//                bit 0     BCD: the count is four decimal digits
//              A control word with access 1-3 stops the counter until the
//              new count is written in full (both bytes for access 3).
//              Read-back (bits 7-6 = 3): bit 1 selects channel 0; bit 5
//              clear latches its count, bit 4 clear its status (OUT in bit
//              7, null count in bit 6, the control word's bits 5-0); the
//              status is read first.
//   40h write  channel 0's count, as the access mode says; 0 is 65,536
//              (10,000 in BCD). Written after a control word, it starts
//              counting at the first PIT clock at or after the write; in
//              modes 2 and 3, written while counting without a control
//              word, it takes over at the end of the current period.
//   40h read   a latched count (taken by a latch command) until it has been
//              read, else the count as it is now; low or high byte as the
//              access mode says (low then high for access 3).
//   41h, 42h   channels 1 (memory refresh) and 2 (the speaker): not
//              modelled; reads give FFh (machine.cpp's default).
//
// Modes: 2 (rate generator) and 3 (square wave) raise IRQ 0 once a period:
// with count N loaded at PIT clock c0, interrupt k falls at PIT clock
// c0 + k x N, at machine time pit_clock_time(c0 + k x N) (machine_time.h),
// computed from k, never accumulated. The count read in mode 2 runs N, N-1,
// ... 1; in mode 3 it runs down by two through each half of the period. Modes
// 0 (interrupt on terminal count) and 4 (strobe) raise it once, N clocks
// (mode 4: N + 1) after the load, and count on through 0 down from FFFFh.
// Modes 1 and 5 wait for a rising gate, which channel 0's (tied high) never
// gives: no interrupt, the count stays as it was. Not modelled: the new count
// of mode 3 taking over at the end of a half period (it waits for the end of
// the period, as in mode 2); the interrupt controller (no end-of-interrupt is
// needed, port 20h is not served, an interrupt is never held back).
//
// Power-on: mode 3, access 3, binary, count 65,536 loaded at PIT clock 0, so
// interrupt n falls at tick_time(n), about 18.2065 Hz.
//
// Services:
//   int 08h    the BIOS handler in vector 08h at power-on
//              (bios_timer_interrupt): increments the BIOS tick count, the
//              double word at 0040:006C, then calls int 1Ch. A program may
//              install its own handler in 08h and chain to this one.
//   int 1Ch    the user timer tick: the handler in the vector table (entry
//              1Ch), when there is one.
#pragma once

#include <cstdint>

#include "platform/machine_time.h"

namespace pc {

struct Machine;

struct TimerState {
  // Channel 0's programming (the control word's fields).
  std::uint8_t mode = 3;    // 0-5
  std::uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool bcd = false;
  // The count counting: loaded at PIT clock `base`, interrupt k of it at
  // base + k x divisor (plus one clock in mode 4).
  std::uint32_t divisor = 65536;  // 1-65,536 (1-10,000 in BCD)
  std::uint64_t base = 0;
  std::uint64_t next_tick = 1;  // k of the next interrupt not yet run
  bool counting = true;         // the counter runs (false: a count or a gate is awaited)
  bool awaiting_count = false;  // a control word was written, its count not yet in full
  std::uint32_t pending = 0;    // modes 2 and 3: a count for the next period, 0 none
  std::uint16_t held = 0;       // the count while not counting
  // Writing the count: access 3 takes the low byte first.
  bool write_high = false;
  std::uint8_t low_byte = 0;
  // Reading: access 3 gives the low byte first.
  bool read_high = false;
  bool latched = false;  // a latched count waits to be read
  std::uint16_t latch = 0;
  bool status_latched = false;  // a read-back status waits to be read
  std::uint8_t status = 0;

  void reset();
};

// When the next interrupt not yet run is due; far in the future when none is.
MachineTime next_tick_due(const TimerState& timer);

// Runs the next interrupt: the timer moves on to the one after it, then the
// handler in vector 08h runs (the BIOS's, or a program's).
void run_timer_tick(Machine& m);

// The BIOS's interrupt 08h handler, on the current machine: counts the tick
// at 0040:006C, then calls the handler in vector 1Ch if there is one.
void bios_timer_interrupt();

// The count channel 0 holds at machine time t (what a latch would take).
std::uint16_t timer_count_at(const TimerState& timer, MachineTime t);

// The port handlers, for the machine's port map.
void write_43(Machine& m, std::uint8_t value);
void write_40(Machine& m, std::uint8_t value);
std::uint8_t read_40(Machine& m);

}  // namespace pc
