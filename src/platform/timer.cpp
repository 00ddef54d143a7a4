// The BIOS timer tick: interrupt 08h counts it in the BIOS data area, then
// calls the user timer tick, interrupt 1Ch.
#include "platform/timer.h"

#include "platform/machine.h"

namespace pc {
namespace {

constexpr std::uint32_t kTickCount = 0x46C;  // 0040:006C, a double word

}  // namespace

void TimerState::reset() { next_tick = 1; }

void run_timer_tick(Machine& m) {
  ++m.timer.next_tick;
  auto& mem = *m.memory;
  std::uint32_t count = static_cast<std::uint32_t>(mem[kTickCount] | (mem[kTickCount + 1] << 8) |
                                                   (mem[kTickCount + 2] << 16) |
                                                   (static_cast<std::uint32_t>(mem[kTickCount + 3]) << 24));
  ++count;
  for (int i = 0; i < 4; ++i) mem[kTickCount + i] = static_cast<std::uint8_t>(count >> (8 * i));
  if (m.vectors[0x1C]) m.vectors[0x1C]();
}

}  // namespace pc
