// A machine of its own for every test, the show's module state as the
// program starts it, and a frame with guard bytes around it so that a write
// outside the 64,000 pixels shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/loop_counter.h"
#include "gfx/dot_animation.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pascal_string.h"
#include "scripted_host.h"
#include "show/show.h"

namespace gfx_test {

// A run-time string from a literal.
inline pc::String255 str(std::string_view s) { return pc::String255(s); }

// The test host, keeping the time and the DAC of every retrace it is shown.
class DacHost : public ScriptedHost {
 public:
  struct Shown {
    pc::MachineTime t;
    std::array<std::uint8_t, 768> dac;
  };
  std::vector<Shown> shown;
  void present(const pc::DisplayState& d) override { shown.push_back({now(), d.dac}); }
};

constexpr std::size_t kGuard = 640;
constexpr std::uint8_t kGuardByte = 0xA5;
constexpr std::uint8_t kBackground = 0xEE;

// The show's module-level variables as the program starts them; a
// fixture's first member, so that the frame below is pointed at after it.
struct ProgramStart {
  ProgramStart() { reset_show_state(); }
};

// FrameBuffer pointed into a block with guard bytes on both sides, the
// frame itself filled with fill.
class GuardedFrame {
 public:
  explicit GuardedFrame(std::uint8_t fill) : storage_(kGuard + kFrameSize + kGuard, kGuardByte) {
    std::fill_n(storage_.begin() + kGuard, kFrameSize, fill);
    point_frame_buffer();
  }
  // Points FrameBuffer at the frame, as the start-up points it at FrameBlock.
  void point_frame_buffer() { FrameBuffer = storage_.data() + kGuard; }
  // True when no byte before or after the frame was written.
  bool intact() const {
    return std::all_of(storage_.begin(), storage_.begin() + kGuard, [](std::uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(storage_.end() - kGuard, storage_.end(), [](std::uint8_t b) { return b == kGuardByte; });
  }

 private:
  std::vector<std::uint8_t> storage_;
};

class GfxTest : public ::testing::Test {
 protected:
  GfxTest() : machine(host), scope(machine), guarded_frame(kBackground) {}

  // True when no byte before or after the frame was written.
  bool guards_intact() const { return guarded_frame.intact(); }

  // The (x, y) of every frame pixel that is not the background.
  std::set<std::pair<int, int>> drawn() const {
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < kFrameSize; ++i) {
      if (FrameBuffer[i] != kBackground) out.insert({i % kFrameWidth, i / kFrameWidth});
    }
    return out;
  }

  std::uint8_t pixel(int x, int y) const { return FrameBuffer[y * kFrameWidth + x]; }

  ProgramStart program_start;
  DacHost host;
  pc::Machine machine;
  pc::MachineScope scope;
  GuardedFrame guarded_frame;
};

}  // namespace gfx_test
