// The emulated PC: every device's state in one struct, its clock, and the
// calls its host makes into it.
//
// The show's code reaches the machine only through the free functions of
// ports.h, bios.h, dos.h and console.h, which act on the current machine
// (set by run_program, or by a test with MachineScope). Time passes only
// when the show waits (a retrace, a delay, a key); the machine then runs
// the events due on the way in order: retrace starts (the host is shown the
// display), timer interrupts (IRQ 0, platform/timer.h), scheduled input. The devices
// are each in a file of their own: vga.h, timer.h, keyboard.h, opl2.h,
// bios.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/machine_time.h"
#include "platform/opl2.h"
#include "platform/timer.h"
#include "platform/vga.h"

namespace pc {

struct ConsoleState {
  std::uint8_t attribute = 0x07;          // current text attribute
  std::uint8_t startup_attribute = 0x07;  // attribute under the cursor at start, bit 7 clear
  std::uint8_t window_left = 0, window_top = 0, window_right = 79, window_bottom = 24;  // 0-based
  bool pending_scan = false;  // the second code of an extended key is due
  std::uint8_t pending_scan_code = 0;
  bool break_check = true;
  bool break_noted = false;  // a Ctrl-Break waits to be acted on
};

struct DosState {
  int io_status = 0;
  std::uint32_t heap_in_use = 0;
  std::map<void*, std::uint32_t> heap_blocks;  // given out and not yet released
  std::uint32_t heap_limit = 0;                // bytes the heap can give out
  std::vector<ExitProcedure> exit_procedures;
  std::string directory = ".";  // the current directory
};

struct Machine {
  explicit Machine(Host& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host* host;
  MachineTime now = 0;
  std::uint64_t next_retrace = 0;  // the next retrace start not yet presented

  std::unique_ptr<std::array<std::uint8_t, 0x100000>> memory;  // 1 MiB real-mode space
  VgaState vga;
  TimerState timer;
  ConsoleState console;
  DosState dos;
  std::uint32_t random_seed = 0;
  Opl2 opl2;                                    // the FM chip
  std::array<InterruptHandler, 256> vectors{};  // the interrupt vector table
  bool interrupts_enabled = true;

  // Set by the host from any thread: the program must end with this code at
  // the next wait or console call.
  std::atomic<bool> stop_requested{false};
  std::atomic<int> stop_exit_code{0};

  // --- called by hosts (from the show's thread, inside poll_input) ---
  // Types a key: ch is the character (0 for an extended key), sc the scan code.
  void type_key(std::uint8_t ch, std::uint8_t sc);
  // Ctrl+Break was pressed.
  void note_ctrl_break();

  // --- callable from any thread ---
  void request_stop(int exit_code);

  // --- the clock ---
  // Lets machine time pass up to t, running the events due on the way.
  void advance_to(MachineTime t);
  // The display as it is now.
  DisplayState snapshot_display() const;
  // The same into a frame of the caller's, every field written.
  void snapshot_display_into(DisplayState& d) const;

  // Lets time pass until a key is waiting (or the second code of an
  // extended key is pending).
  void wait_for_key();

  // Throws ProgramEnd when a stop was requested (not while the exit
  // procedures run).
  void check_stop();

  bool terminating = false;  // the exit procedures are running
  int exit_code = -1;        // set when the program has ended

 private:
  void present_retrace();
  // Moves time towards t through the events due on the way; with
  // stop_on_key, returns true as soon as a key is waiting.
  bool step_towards(MachineTime t, bool stop_on_key);
};

// Asks every machine of the process to stop with exit_code at its next wait
// or console call, as request_stop does for one. Safe to call from a signal
// handler (one lock-free store): the headless host's SIGINT and SIGTERM.
void request_stop_of_all_machines(int exit_code);

// The machine the free functions act on.
Machine& current_machine();

// Makes m the current machine for the scope (for tests).
class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

// Runs a program on the machine: the run-time start-up (console_start), then
// entry, until it ends through terminate, a run-time error, a Ctrl-Break or a
// stop requested by the host. Runs the exit procedures and returns the exit
// code. Returning from entry ends the program with code 0.
int run_program(Machine& m, void (*entry)());

// The location printed by the run-time error exit for a call site.
struct ErrorLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};
ErrorLocation error_location(const CallSite& where);

}  // namespace pc
