// The hosts that tests run the machine on. ScriptedHost: time passes at
// once, and a script of keys, Ctrl-Breaks and stop requests is handed over at
// chosen machine times; a wait that would pass the next input's time ends
// there, so every input arrives exactly on time. RecordingHost: the same,
// keeping the console text, the FM chip's writes and, when asked, every
// retrace's display.
//
// A test that records something else derives from either and overrides
// present, console_output or opl_write (and poll_input, calling the base's,
// to look at the machine at every poll).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

class ScriptedHost : public pc::Host {
 public:
  struct Input {
    enum Kind { kKey, kCtrlBreak, kStop };
    pc::MachineTime at = 0;
    Kind kind = kKey;
    std::uint8_t ch = 0, scan = 0;  // for kKey: the character (0 for an extended key) and scan code
    int code = 0;                   // for kStop: the exit code
  };

  // --- the script ---
  // Adds an input after every input of the same or an earlier time. One
  // added for a time already passed comes at the next poll.
  void add(const Input& input) {
    const auto from = script_.begin() + static_cast<std::ptrdiff_t>(next_);
    script_.insert(std::upper_bound(from, script_.end(), input.at,
                                    [](pc::MachineTime at, const Input& i) { return at < i.at; }),
                   input);
  }
  void key_at(pc::MachineTime at, std::uint8_t ch = ' ', std::uint8_t scan = pc::scan::kSpace) {
    add({at, Input::kKey, ch, scan, 0});
  }
  void ctrl_break_at(pc::MachineTime at) { add({at, Input::kCtrlBreak, 0, 0, 0}); }
  void stop_at(pc::MachineTime at, int code) { add({at, Input::kStop, 0, 0, code}); }

  // The machine time as the host last saw it: at a retrace, that retrace's.
  pc::MachineTime now() const { return now_; }

  // --- pc::Host ---
  pc::MachineTime wait_until(pc::MachineTime from, pc::MachineTime target) override {
    now_ = target;
    for (std::size_t k = next_; k < script_.size(); ++k) {
      if (script_[k].at <= from) continue;
      if (script_[k].at < target) now_ = script_[k].at;
      break;
    }
    return now_;
  }

  void poll_input(pc::Machine& m) override {
    now_ = m.now;
    while (next_ < script_.size() && script_[next_].at <= m.now) {
      const Input input = script_[next_++];  // a copy: after_input may add to the script
      switch (input.kind) {
        case Input::kKey:
          m.type_key(input.ch, input.scan);
          break;
        case Input::kCtrlBreak:
          m.note_ctrl_break();
          break;
        case Input::kStop:
          m.request_stop(input.code);
          break;
      }
      after_input(m, input);
    }
  }

 protected:
  // Called after each input is handed over, before the next one.
  virtual void after_input(pc::Machine&, const Input&) {}

 private:
  std::vector<Input> script_;  // in time order
  std::size_t next_ = 0;       // the first input not yet handed over
  pc::MachineTime now_ = 0;
};

class RecordingHost : public ScriptedHost {
 public:
  struct Frame {
    pc::MachineTime at;  // the machine time at the retrace
    pc::DisplayState display;
  };
  struct OplWrite {
    pc::MachineTime t;
    std::uint8_t reg;
    std::uint8_t value;
  };

  std::string console;        // every console character
  std::vector<OplWrite> opl;  // every FM data-port write
  bool keep_frames = false;
  std::vector<Frame> frames;  // every retrace's display, when keep_frames

  void present(const pc::DisplayState& display) override {
    if (keep_frames) frames.push_back({now(), display});
  }
  void opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) override { opl.push_back({t, reg, value}); }
  void console_output(std::uint8_t ch) override { console.push_back(static_cast<char>(ch)); }
};
