// The machine's clock and its event order, the port and memory map, and
// the program's life from the run-time start-up to its exit procedures.
#include "platform/machine.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/ports.h"

namespace pc {
namespace {

Machine* g_current = nullptr;

// A stop for every machine, asked from a signal handler; -1 when none.
std::atomic<int> g_stop_of_all{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::uint32_t kVideoGraphics = 0xA0000;
constexpr std::uint32_t kVideoText = 0xB8000;
constexpr std::uint32_t kBiosData = 0x400;

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

}  // namespace

Machine::Machine(Host& h) : host(&h), memory(std::make_unique<std::array<std::uint8_t, 0x100000>>()) {
  memory->fill(0);
  vga.reset();
  timer.reset();
  vectors[0x08] = bios_timer_interrupt;  // IRQ 0: the BIOS's tick
  bios_keyboard_reset(*this);
  dos.heap_limit = 512 * 1024;
  // Power-on state: the DOS prompt's 80x25 colour text screen, blank, light
  // grey on black, the cursor at the top left.
  MachineScope scope(*this);
  bios_set_video_mode(3);
}

Machine::~Machine() {
  // DOS takes back what a program left allocated when it ends.
  for (auto& [block, size] : dos.heap_blocks) ::operator delete(block);
  if (g_current == this) g_current = nullptr;
}

void Machine::type_key(std::uint8_t ch, std::uint8_t sc) { bios_store_key(*this, ch, sc); }

void Machine::note_ctrl_break() {
  if (console.break_check) console.break_noted = true;
}

void Machine::request_stop(int code) {
  stop_exit_code.store(code);
  stop_requested.store(true);
}

void Machine::check_stop() {
  if (terminating) return;
  if (stop_requested.load()) throw ProgramEnd{stop_exit_code.load()};
  const int all = g_stop_of_all.load();
  if (all >= 0) throw ProgramEnd{all};
}

void request_stop_of_all_machines(int exit_code) { g_stop_of_all.store(exit_code); }

DisplayState Machine::snapshot_display() const {
  DisplayState d;
  snapshot_display_into(d);
  return d;
}

void Machine::snapshot_display_into(DisplayState& d) const {
  const auto& mem = *memory;
  d.mode = mem[kBiosData + 0x49];
  d.preset_row_scan = vga.crtc[8] & 0x1F;
  d.cursor_start = vga.crtc[0x0A];
  d.cursor_end = vga.crtc[0x0B];
  unsigned columns = mem[kBiosData + 0x4A] ? mem[kBiosData + 0x4A] : 80;
  unsigned location = (vga.crtc[0x0E] << 8) | vga.crtc[0x0F];
  d.cursor_column = static_cast<std::uint8_t>(location % columns);
  d.cursor_row = static_cast<std::uint8_t>(location / columns);
  d.frame = next_retrace;
  d.dac = vga.dac;
  std::memcpy(d.pixels.data(), &mem[kVideoGraphics], d.pixels.size());
  std::memcpy(d.text.data(), &mem[kVideoText], d.text.size());
}

void Machine::present_retrace() {
  if (DisplayState* buffer = host->frame_buffer()) {
    snapshot_display_into(*buffer);
    host->present_filled();
  } else {
    host->present(snapshot_display());
  }
  ++next_retrace;
}

bool Machine::step_towards(MachineTime t, bool stop_on_key) {
  for (;;) {
    check_stop();
    if (stop_on_key) {
      host->poll_input(*this);
      check_stop();
      if (console.pending_scan || bios_key_available(*this)) return true;
    }
    MachineTime retrace = retrace_start(next_retrace);
    MachineTime tick = next_tick_due(timer);
    MachineTime event = std::min(retrace, tick);
    MachineTime goal = std::min(event, t);
    if (goal > now) {
      MachineTime reached = host->wait_until(now, goal);
      now = std::clamp(reached, now, goal);
      host->poll_input(*this);
      check_stop();
      if (now < goal) continue;  // woken early by input
    }
    if (event <= now) {
      if (retrace <= tick) {
        present_retrace();
      } else {
        run_timer_tick(*this);
      }
      continue;
    }
    return false;  // reached t
  }
}

void Machine::advance_to(MachineTime t) { step_towards(t, false); }

void Machine::wait_for_key() {
  constexpr MachineTime kForever = std::numeric_limits<MachineTime>::max() / 4;
  step_towards(kForever, true);
}

Machine& current_machine() {
  assert(g_current && "no current machine");
  return *g_current;
}

MachineScope::MachineScope(Machine& m) : previous_(g_current) { g_current = &m; }
MachineScope::~MachineScope() { g_current = previous_; }

// --- ports and memory ---
// Each port goes to the device that answers it; the handlers are named after
// their ports (vga.h documents the VGA's).

std::uint8_t port_read(std::uint16_t port) {
  Machine& m = current_machine();
  VgaState& vga = m.vga;
  switch (port) {
    case 0x3C7:
      return read_3c7(vga);
    case 0x3C8:
      return read_3c8(vga);
    case 0x3C9:
      return read_3c9(vga);
    case 0x3DA:
      return read_3da(m);
    case 0x3D4:
      return read_3d4(vga);
    case 0x3D5:
      return read_3d5(vga);
    case 0x388:
      return read_388(m);
    case 0x40:
      return read_40(m);
    default:
      return 0xFF;
  }
}

void port_write(std::uint16_t port, std::uint8_t value) {
  Machine& m = current_machine();
  VgaState& vga = m.vga;
  switch (port) {
    case 0x3C7:
      write_3c7(vga, value);
      break;
    case 0x3C8:
      write_3c8(vga, value);
      break;
    case 0x3C9:
      write_3c9(vga, value);
      break;
    case 0x3D4:
      write_3d4(vga, value);
      break;
    case 0x3D5:
      write_3d5(vga, value);
      break;
    case 0x388:
      write_388(m, value);
      break;
    case 0x389:
      write_389(m, value);
      break;
    case 0x40:
      write_40(m, value);
      break;
    case 0x43:
      write_43(m, value);
      break;
    default:
      break;
  }
}

std::uint8_t* real_memory(std::uint16_t segment, std::uint16_t offset) {
  return &(*current_machine().memory)[linear(segment, offset)];
}

std::uint16_t read_memory_word(std::uint16_t segment, std::uint16_t offset) {
  auto& mem = *current_machine().memory;
  return static_cast<std::uint16_t>(mem[linear(segment, offset)] |
                                    (mem[linear(segment, static_cast<std::uint16_t>(offset + 1))] << 8));
}

void write_memory_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  auto& mem = *current_machine().memory;
  mem[linear(segment, offset)] = static_cast<std::uint8_t>(value);
  mem[linear(segment, static_cast<std::uint16_t>(offset + 1))] = static_cast<std::uint8_t>(value >> 8);
}

void block_move(const void* src, void* dst, std::size_t n) { std::memmove(dst, src, n); }

// --- the program's life ---

int run_program(Machine& m, void (*entry)()) {
  MachineScope scope(m);
  int code = 0;
  try {
    console_start();
    entry();
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  // Exit procedures: most recent first, each once, with no further stop.
  m.terminating = true;
  while (!m.dos.exit_procedures.empty()) {
    ExitProcedure proc = m.dos.exit_procedures.back();
    m.dos.exit_procedures.pop_back();
    try {
      proc();
    } catch (const ProgramEnd&) {
      // An exit procedure that ends the program again changes nothing.
    }
  }
  m.exit_code = code;
  return code;
}

ErrorLocation error_location(const CallSite& where) {
  // A stable address for a call site: the segment from the source file's
  // name, the offset from its line.
  const char* file = where.file;
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  std::uint32_t hash = 2166136261u;
  for (const char* p = base; *p; ++p) hash = (hash ^ static_cast<std::uint8_t>(*p)) * 16777619u;
  return {static_cast<std::uint16_t>(0x1000 + (hash & 0x0FFF)), static_cast<std::uint16_t>(where.line)};
}

}  // namespace pc
