// A host for platform tests: time passes at once, keys are typed at chosen
// machine times, and everything the machine shows or writes is recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

struct ScheduledKey {
  pc::MachineTime at;
  std::uint8_t ch;
  std::uint8_t scan;
  bool ctrl_break = false;
};

class RecordingHost : public pc::Host {
 public:
  std::vector<ScheduledKey> keys;        // in time order
  std::vector<pc::MachineTime> retraces; // machine time of every present
  std::vector<pc::DisplayState> frames;  // kept only when keep_frames
  bool keep_frames = false;
  std::string console;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> opl;
  pc::MachineTime now = 0;

  pc::MachineTime wait_until(pc::MachineTime, pc::MachineTime target) override {
    for (const auto& k : keys) {
      if (k.at > now && k.at < target) return now = k.at;
    }
    return now = target;
  }
  void poll_input(pc::Machine& m) override {
    now = m.now;
    while (next_key < keys.size() && keys[next_key].at <= m.now) {
      const ScheduledKey& k = keys[next_key++];
      if (k.ctrl_break) {
        m.note_ctrl_break();
      } else {
        m.type_key(k.ch, k.scan);
      }
    }
  }
  void present(const pc::DisplayState& d) override {
    retraces.push_back(now);
    if (keep_frames) frames.push_back(d);
  }
  void opl_write(pc::MachineTime, std::uint8_t reg, std::uint8_t value) override { opl.emplace_back(reg, value); }
  void console_output(std::uint8_t ch) override { console.push_back(static_cast<char>(ch)); }

 private:
  std::size_t next_key = 0;
};
