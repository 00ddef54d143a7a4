// Starting the page's show at a later phase: the show runs from machine
// time 0 as always, but on virtual time (no waiting, no pictures drawn, the
// sound made and dropped) while a space is typed for it at the moment a
// viewer would press it, until the phase asked for has begun; from there it
// runs on the page's clock as usual. The show itself is the same program
// with the same keys, so what follows is what a viewer who pressed those
// keys at those moments would see.
//
// The phases and when each begins:
//   chatter    at once (the normal start)
//   graphics   at the first retrace shown in mode 13h
//   text       at the first retrace in text mode after the graphics show,
//              the graphics show's key typed at its first retrace
//   closing    once the text screen has taken its key, typed at the text
//              screen's first retrace
//
// Plain C++ (no browser), so that the rules are tested natively against the
// real show (tests/host/phase_jump_tests.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine_time.h"

namespace host {

enum class Phase { kChatter = 0, kGraphics = 1, kText = 2, kClosing = 3 };

// The phases' names, by their number (the page's start(phase) takes them;
// web/build/constants.mjs hands them to the page's script).
constexpr std::array<std::string_view, 4> kPhaseNames = {"chatter", "graphics", "text", "closing"};


class PhaseJump {
 public:
  // Past this much machine time the jump gives up and the show goes on in
  // real time from wherever it is (a show that never reaches the phase).
  static constexpr pc::MachineTime kGiveUpAfter = 120 * pc::kNanosPerSecond;

  explicit PhaseJump(Phase target) : target_(target), done_(target == Phase::kChatter) {}

  // Whether the show still runs on virtual time.
  bool jumping() const { return !done_; }

  // A retrace was presented in the given BIOS video mode, at machine time now.
  void presented(int mode, pc::MachineTime now);

  // At each poll for input: whether to type the entering key now (a space),
  // given whether the BIOS keyboard buffer holds a key.
  bool type_key_now(bool key_waiting, pc::MachineTime now);

 private:
  Phase target_;
  bool done_;
  bool seen_graphics_ = false;  // a mode 13h retrace was presented
  bool seen_text_ = false;      // a text-mode retrace after the graphics show
  bool graphics_key_ = false;   // the key that ends the graphics show is typed
  bool text_key_ = false;       // the key that ends the text screen is typed
};

}  // namespace host
