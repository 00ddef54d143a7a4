// The test host for the fault tests: it stops the program with code 124 at
// a time limit, calls a hook at every poll (to tamper with the DOS folder at
// the right moment), and records each retrace's mode and music, the console
// text, the FM chip's registers and the BIOS keyboard buffer's fill and
// pointers as the machine leaves them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "music/music_player.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "scripted_host.h"
#include "show/show.h"

namespace reliability {

struct ProbeFrame {
  pc::MachineTime t = 0;
  std::uint8_t mode = 0;
  bool music = false;
};

class ProbeHost : public ScriptedHost {
 public:
  std::function<void(pc::Machine&)> on_poll;          // called at every poll
  pc::MachineTime limit = 120 * pc::kNanosPerSecond;  // a stop with code 124

  std::vector<ProbeFrame> frames;
  std::string console;
  std::array<std::uint8_t, 256> opl{};  // the FM chip's registers as last written
  std::size_t most_keys_held = 0;       // the keyboard buffer's largest fill seen
  bool pointers_in_buffer = true;       // head and tail always on a slot of the ring
  pc::MachineTime end_time = 0;

  void poll_input(pc::Machine& m) override {
    ScriptedHost::poll_input(m);
    if (on_poll) on_poll(m);
    look_at_keyboard(m);
  }

  void present(const pc::DisplayState& d) override {
    frames.push_back({pc::retrace_start(d.frame), d.mode, music_playing()});
  }

  void opl_write(pc::MachineTime, std::uint8_t reg, std::uint8_t value) override { opl[reg] = value; }

  void console_output(std::uint8_t ch) override { console.push_back(static_cast<char>(ch)); }

  // Runs the show on a fresh machine with its DOS files in folder.
  int run(const std::filesystem::path& folder) {
    stop_at(limit, 124);
    pc::Machine m(*this);
    m.dos.directory = folder.string();
    const int code = pc::run_program(m, bbstro_main);
    end_time = m.now;
    heap_left = m.dos.heap_in_use;
    tick_vector_left = m.vectors[0x1C] != nullptr || m.vectors[0x08] != pc::bios_timer_interrupt ||
                       m.timer.divisor != 65536;
    return code;
  }

  // After run(): what the program left behind.
  std::uint32_t heap_left = 0;
  bool tick_vector_left = false;

  // Time of the first retrace in mode `mode` at or after time `from`; -1 if none.
  double first_in_mode(std::uint8_t mode, double from = 0) const {
    for (const ProbeFrame& f : frames) {
      if (f.mode == mode && pc::to_seconds(f.t) >= from) return pc::to_seconds(f.t);
    }
    return -1;
  }
  bool any_music() const {
    return std::any_of(frames.begin(), frames.end(), [](const ProbeFrame& f) { return f.music; });
  }
  // No FM channel is keyed on (bit 5 of B0h to B8h).
  bool all_notes_off() const {
    for (int r = 0xB0; r <= 0xB8; ++r) {
      if (opl[r] & 0x20) return false;
    }
    return true;
  }

 private:
  void after_input(pc::Machine& m, const Input&) override { look_at_keyboard(m); }

  void look_at_keyboard(pc::Machine& m) {
    const auto& mem = *m.memory;
    auto word = [&](unsigned at) { return static_cast<unsigned>(mem[0x400 + at] | (mem[0x400 + at + 1] << 8)); };
    const unsigned head = word(pc::kKeyboardHead), tail = word(pc::kKeyboardTail);
    auto on_slot = [](unsigned p) {
      return p >= pc::kKeyboardBufferStart && p < pc::kKeyboardBufferEnd && (p - pc::kKeyboardBufferStart) % 2 == 0;
    };
    if (!on_slot(head) || !on_slot(tail)) pointers_in_buffer = false;
    const unsigned size = pc::kKeyboardBufferEnd - pc::kKeyboardBufferStart;
    most_keys_held = std::max<std::size_t>(most_keys_held, ((tail + size - head) % size) / 2);
  }
};

// A fresh folder for a test's DOS files, removed at the end.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    char pattern[] = "/tmp/bbstro-faults-XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

inline std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Inputs at times in seconds, for ProbeHost::add.
inline ScriptedHost::Input key_at(double seconds, std::uint8_t ch = ' ', std::uint8_t scan = pc::scan::kSpace) {
  return {pc::from_seconds(seconds), ScriptedHost::Input::kKey, ch, scan, 0};
}
inline ScriptedHost::Input ctrl_break_at(double seconds) {
  return {pc::from_seconds(seconds), ScriptedHost::Input::kCtrlBreak, 0, 0, 0};
}
inline ScriptedHost::Input stop_at(double seconds, int code) {
  return {pc::from_seconds(seconds), ScriptedHost::Input::kStop, 0, 0, code};
}

}  // namespace reliability
