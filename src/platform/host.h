// The boundary between the emulated PC and the program that hosts it.
//
// The machine runs on its own clock (MachineTime). It asks its host to let
// that clock reach a time, and tells it what the display shows at each
// retrace and what the console writes. The SDL host maps machine time onto
// the wall clock and sleeps; the headless host jumps straight to the next
// event. All calls come from the thread that runs the show.
//
// The sound is the machine's own: a host hears the FM chip by calling
// Machine::opl2's render_until (platform/opl2.h), from any one thread.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/machine_time.h"

namespace pc {

struct Machine;

class Host {
 public:
  virtual ~Host() = default;

  // Called when the machine's clock is about to move from `now` to `target`.
  // Returns the time reached: `target`, or an earlier time (at least `now`)
  // when input arrived that the machine must look at first. The SDL host
  // sleeps here; the headless host returns at once.
  virtual MachineTime wait_until(MachineTime now, MachineTime target) = 0;

  // Called at every wait and whenever the show looks at the keyboard: the
  // host hands over pending input through Machine's type_key,
  // note_ctrl_break and request_stop.
  virtual void poll_input(Machine& m) = 0;

  // Called at the start of every vertical retrace with what the display
  // shows at that moment, unless the host lends a frame buffer (below).
  virtual void present(const DisplayState& display) { (void)display; }

  // A host that keeps frames in buffers of its own may lend the machine one
  // to fill at each retrace (every field is written): the machine then
  // calls present_filled instead of present, and the frame is never copied.
  // nullptr (the default): present is called.
  virtual DisplayState* frame_buffer() { return nullptr; }
  virtual void present_filled() {}

  // Told of every write to the FM chip's data port (389h), with the
  // register index last written to 388h and the machine time, after the
  // chip has it: for hosts that record the music's register writes (the
  // tests). No sound comes through here.
  virtual void opl_write(MachineTime t, std::uint8_t reg, std::uint8_t value) {
    (void)t;
    (void)reg;
    (void)value;
  }

  // Called for every character that the console run-time writes (CP437).
  virtual void console_output(std::uint8_t ch) { (void)ch; }
};

// A host that lets time pass instantly and has no input or output: for tests
// that drive the machine directly.
class NullHost : public Host {
 public:
  MachineTime wait_until(MachineTime, MachineTime target) override { return target; }
  void poll_input(Machine&) override {}
};

}  // namespace pc
