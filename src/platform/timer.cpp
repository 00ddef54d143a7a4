// The timer chip's channel 0 (ports 40h and 43h) and the BIOS's interrupt
// 08h handler, which counts the tick in the BIOS data area, then calls the
// user timer tick, interrupt 1Ch.
#include "platform/timer.h"

#include <limits>

#include "platform/machine.h"

namespace pc {
namespace {

constexpr std::uint32_t kTickCount = 0x46C;  // 0040:006C, a double word
constexpr std::uint8_t kTimerInterrupt = 0x08;
constexpr std::uint8_t kUserTickInterrupt = 0x1C;
constexpr MachineTime kNever = std::numeric_limits<MachineTime>::max() / 4;

bool periodic(const TimerState& t) { return t.mode == 2 || t.mode == 3; }
bool one_shot(const TimerState& t) { return t.mode == 0 || t.mode == 4; }

// A count as the counter holds it: 0 stands for 65,536 (10,000 in BCD).
std::uint32_t decode_count(std::uint16_t raw, bool bcd) {
  if (!bcd) return raw ? raw : 65536u;
  std::uint32_t v = 0;
  for (int shift = 12; shift >= 0; shift -= 4) v = v * 10 + ((raw >> shift) & 0xF);
  return v ? v : 10000u;
}

std::uint16_t encode_count(std::uint32_t v, bool bcd) {
  if (!bcd) return static_cast<std::uint16_t>(v);  // 65,536 reads as 0
  v %= 10000;
  std::uint16_t raw = 0;
  for (int shift = 0; shift <= 12; shift += 4, v /= 10) raw = static_cast<std::uint16_t>(raw | ((v % 10) << shift));
  return raw;
}

// The PIT clock of interrupt k of the count counting.
std::uint64_t interrupt_clock(const TimerState& t, std::uint64_t k) {
  return t.base + k * t.divisor + (t.mode == 4 ? 1 : 0);
}

// Where the period of the count counting is at PIT clock c (c >= base).
std::uint32_t phase(const TimerState& t, std::uint64_t c) {
  return static_cast<std::uint32_t>((c - t.base) % t.divisor);
}

// The OUT pin at PIT clock c, for the read-back status.
bool out_at(const TimerState& t, std::uint64_t c) {
  if (t.awaiting_count) return t.mode != 0;
  if (!t.counting || c < t.base) return t.mode != 0;
  const std::uint64_t p = c - t.base;
  switch (t.mode) {
    case 0:
      return p >= t.divisor;
    case 2:
      return phase(t, c) != t.divisor - 1;
    case 3:
      return phase(t, c) < (t.divisor + 1) / 2;
    case 4:
      return p != t.divisor;
    default:
      return true;
  }
}

void start_count(TimerState& t, MachineTime now, std::uint32_t count) {
  t.held = timer_count_at(t, now);
  t.divisor = count;
  t.pending = 0;
  t.awaiting_count = false;
  // Modes 1 and 5 wait for a rising gate, which channel 0 never sees.
  t.counting = t.mode != 1 && t.mode != 5;
  t.base = pit_clock_at_or_after(now);
  t.next_tick = 1;
}

}  // namespace

void TimerState::reset() { *this = TimerState{}; }

MachineTime next_tick_due(const TimerState& timer) {
  if (!timer.counting) return kNever;
  if (one_shot(timer) && timer.next_tick > 1) return kNever;
  return pit_clock_time(interrupt_clock(timer, timer.next_tick));
}

void run_timer_tick(Machine& m) {
  TimerState& t = m.timer;
  if (t.pending && periodic(t)) {
    // The count written during the period takes over as it ends.
    t.base = interrupt_clock(t, t.next_tick);
    t.divisor = t.pending;
    t.pending = 0;
    t.next_tick = 1;
  } else {
    ++t.next_tick;
  }
  if (m.vectors[kTimerInterrupt]) m.vectors[kTimerInterrupt]();
}

void bios_timer_interrupt() {
  Machine& m = current_machine();
  auto& mem = *m.memory;
  std::uint32_t count = static_cast<std::uint32_t>(mem[kTickCount] | (mem[kTickCount + 1] << 8) |
                                                   (mem[kTickCount + 2] << 16) |
                                                   (static_cast<std::uint32_t>(mem[kTickCount + 3]) << 24));
  ++count;
  for (int i = 0; i < 4; ++i) mem[kTickCount + i] = static_cast<std::uint8_t>(count >> (8 * i));
  if (m.vectors[kUserTickInterrupt]) m.vectors[kUserTickInterrupt]();
}

std::uint16_t timer_count_at(const TimerState& t, MachineTime time) {
  if (!t.counting) return t.held;
  const std::uint64_t c = pit_clock_at_or_before(time);
  if (c < t.base) return t.held;  // the count loads at the next clock
  const std::uint32_t n = t.divisor;
  switch (t.mode) {
    case 2:
      return encode_count(n - phase(t, c), t.bcd);
    case 3: {
      // Down by two from the even part of N through each half: the first
      // (OUT high) of (N + 1) / 2 clocks, the second of N / 2.
      const std::uint32_t q = phase(t, c);
      const std::uint32_t high = (n + 1) / 2;
      const std::uint32_t even = n & ~1u;
      return encode_count(q < high ? even - 2 * q : even - 2 * (q - high), t.bcd);
    }
    default: {
      // Modes 0 and 4 count on through 0, from FFFFh (9999 in BCD).
      const std::uint64_t modulus = t.bcd ? 10000 : 65536;
      const std::uint64_t gone = (c - t.base) % modulus;
      return encode_count(static_cast<std::uint32_t>((n + modulus - gone) % modulus), t.bcd);
    }
  }
}

void write_43(Machine& m, std::uint8_t value) {
  TimerState& t = m.timer;
  const int counter = value >> 6;
  if (counter == 3) {
    // Read-back: bit 1 names channel 0; bits 5 and 4 clear latch its count
    // and its status.
    if (!(value & 0x02)) return;
    const std::uint64_t c = pit_clock_at_or_before(m.now);
    if (!(value & 0x20) && !t.latched) {
      t.latch = timer_count_at(t, m.now);
      t.latched = true;
    }
    if (!(value & 0x10) && !t.status_latched) {
      const bool null_count = t.awaiting_count || t.pending != 0 || (t.counting && c < t.base);
      t.status = static_cast<std::uint8_t>((out_at(t, c) ? 0x80 : 0) | (null_count ? 0x40 : 0) | (t.access << 4) |
                                           (t.mode << 1) | (t.bcd ? 1 : 0));
      t.status_latched = true;
    }
    return;
  }
  if (counter != 0) return;  // channels 1 and 2 are not modelled
  const int access = (value >> 4) & 3;
  if (access == 0) {
    // Latch: the count now, held until it has been read; a second latch
    // before then changes nothing.
    if (!t.latched) {
      t.latch = timer_count_at(t, m.now);
      t.latched = true;
    }
    return;
  }
  t.held = timer_count_at(t, m.now);
  t.access = static_cast<std::uint8_t>(access);
  int mode = (value >> 1) & 7;
  if (mode >= 6) mode -= 4;
  t.mode = static_cast<std::uint8_t>(mode);
  t.bcd = (value & 1) != 0;
  t.counting = false;
  t.awaiting_count = true;
  t.pending = 0;
  t.write_high = t.read_high = false;
  t.latched = t.status_latched = false;
}

void write_40(Machine& m, std::uint8_t value) {
  TimerState& t = m.timer;
  std::uint16_t raw = 0;
  switch (t.access) {
    case 1:
      raw = value;
      break;
    case 2:
      raw = static_cast<std::uint16_t>(value << 8);
      break;
    default:
      if (!t.write_high) {
        t.low_byte = value;
        t.write_high = true;
        // In mode 0 the first byte stops the count.
        if (t.mode == 0 && t.counting) {
          t.held = timer_count_at(t, m.now);
          t.counting = false;
        }
        return;
      }
      t.write_high = false;
      raw = static_cast<std::uint16_t>(t.low_byte | (value << 8));
      break;
  }
  const std::uint32_t count = decode_count(raw, t.bcd);
  if (periodic(t) && t.counting) {
    t.pending = count;
  } else {
    start_count(t, m.now, count);
  }
}

std::uint8_t read_40(Machine& m) {
  TimerState& t = m.timer;
  if (t.status_latched) {
    t.status_latched = false;
    return t.status;
  }
  const std::uint16_t v = t.latched ? t.latch : timer_count_at(t, m.now);
  bool last = true;  // this read ends the sequence and frees the latch
  std::uint8_t byte = 0;
  switch (t.access) {
    case 1:
      byte = static_cast<std::uint8_t>(v);
      break;
    case 2:
      byte = static_cast<std::uint8_t>(v >> 8);
      break;
    default:
      byte = static_cast<std::uint8_t>(t.read_high ? v >> 8 : v);
      last = t.read_high;
      t.read_high = !t.read_high;
      break;
  }
  if (last) t.latched = false;
  return byte;
}

}  // namespace pc
