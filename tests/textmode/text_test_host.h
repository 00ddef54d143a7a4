// The test host for the text-screen and closing tests, logging what the show
// does with the machine time: every retrace's display, the preset row scan
// the show wrote after each retrace, every console character with its
// attribute and place, every FM register write.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "scripted_host.h"

struct ShownFrame {
  pc::MachineTime at;
  std::uint8_t mode;
  std::uint8_t preset;             // the preset row scan in effect at the retrace's start
  std::uint8_t cursor_start;       // bit 5: cursor off
  std::vector<std::uint8_t> text;  // the first 4,200 bytes of the text memory
};

struct ConsoleWrite {
  std::uint64_t order;  // place among the console and FM writes
  pc::MachineTime at;
  std::uint8_t ch;
  std::uint8_t attribute;
  int column;  // 1-based place the character went to
  int row;
};

struct OplWrite {
  std::uint64_t order;  // place among the console and FM writes
  pc::MachineTime at;
  std::uint8_t reg;
  std::uint8_t value;
};

class TextTestHost : public ScriptedHost {
 public:
  pc::Machine* machine = nullptr;  // set by the test once the machine exists
  std::vector<ShownFrame> frames;
  // The preset row scan register as the show left it before the first look
  // at the machine after each retrace: the value it wrote after that retrace.
  std::vector<std::uint8_t> written_presets;
  std::vector<ConsoleWrite> console;
  std::vector<OplWrite> opl;

  void poll_input(pc::Machine& m) override {
    if (awaiting_write_) {
      written_presets.push_back(m.vga.crtc[8]);
      awaiting_write_ = false;
    }
    ScriptedHost::poll_input(m);
  }

  void present(const pc::DisplayState& d) override {
    ShownFrame f{now(), d.mode, d.preset_row_scan, d.cursor_start, {}};
    f.text.assign(d.text.begin(), d.text.begin() + 4200);
    frames.push_back(std::move(f));
    awaiting_write_ = true;
  }

  void opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) override {
    opl.push_back({writes_++, t, reg, value});
  }

  void console_output(std::uint8_t ch) override {
    if (!machine) return;
    const auto& mem = *machine->memory;
    console.push_back({writes_++, machine->now, ch, machine->console.attribute, mem[0x450] + 1, mem[0x451] + 1});
  }

  void forget_the_past() {
    frames.clear();
    written_presets.clear();
    console.clear();
    opl.clear();
    awaiting_write_ = false;
  }

 private:
  bool awaiting_write_ = false;
  std::uint64_t writes_ = 0;  // console and FM writes so far
};
