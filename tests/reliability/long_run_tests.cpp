// An hour of machine time on the headless host, once in the graphics show
// and once on the text screen: the memory in use does not grow, every
// retrace is presented at its time and in order, and the show still changes
// its picture as often in the last minute as in its first.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "probe_host.h"
#include "scripted_host.h"
#include "show/show.h"

using namespace reliability;

namespace {

constexpr double kRetraceHz = 70.086;

// One minute of machine time in which the host counts the retraces, and
// those whose picture differs from the one before.
struct Window {
  double from = 0, to = 0;
  long retraces = 0;
  long changes = 0;
};

class LongRunHost : public ScriptedHost {
 public:
  pc::MachineTime limit = 0;              // the program is stopped here, with code 124
  pc::MachineTime memory_checkpoint = 0;  // when the first reading of memory is taken
  Window first, last;

  std::uint64_t frames = 0;        // retraces presented
  std::uint64_t out_of_order = 0;  // frame numbers not one after the other
  std::uint64_t last_frame = 0;
  std::size_t heap_at_checkpoint = 0, heap_at_end = 0;            // the process's allocated bytes
  std::uint32_t dos_heap_at_checkpoint = 0, dos_heap_at_end = 0;  // the program's heap blocks
  std::uint8_t last_mode = 0;

  void poll_input(pc::Machine& m) override {
    ScriptedHost::poll_input(m);
    if (!checkpoint_taken_ && m.now >= memory_checkpoint) {
      checkpoint_taken_ = true;
      heap_at_checkpoint = allocated();
      dos_heap_at_checkpoint = m.dos.heap_in_use;
    }
    if (m.now >= limit) {
      heap_at_end = allocated();
      dos_heap_at_end = m.dos.heap_in_use;
    }
  }

  void present(const pc::DisplayState& d) override {
    if (frames > 0 && d.frame != previous_frame_ + 1) ++out_of_order;
    previous_frame_ = d.frame;
    last_frame = d.frame;
    ++frames;
    last_mode = d.mode;
    const double t = pc::to_seconds(pc::retrace_start(d.frame));
    for (Window* w : {&first, &last}) {
      if (t < w->from || t >= w->to) continue;
      ++w->retraces;
      if (seen_ && differs(d)) ++w->changes;
    }
    keep(d);
  }

 private:
  static std::size_t allocated() { return mallinfo2().uordblks; }

  bool differs(const pc::DisplayState& d) const {
    if (d.mode != previous_.mode || d.preset_row_scan != previous_.preset_row_scan) return true;
    if (d.mode == 0x13)
      return std::memcmp(d.pixels.data(), previous_.pixels.data(), d.pixels.size()) != 0 || d.dac != previous_.dac;
    return std::memcmp(d.text.data(), previous_.text.data(), d.text.size()) != 0;
  }
  void keep(const pc::DisplayState& d) {
    previous_.mode = d.mode;
    previous_.preset_row_scan = d.preset_row_scan;
    if (d.mode == 0x13) {
      previous_.pixels = d.pixels;
      previous_.dac = d.dac;
    } else {
      previous_.text = d.text;
    }
    seen_ = true;
  }

  pc::DisplayState previous_;
  bool seen_ = false;
  bool checkpoint_taken_ = false;
  std::uint64_t previous_frame_ = 0;
};

struct LongRun {
  const char* name;
  double key;         // a key at this machine time; negative for none
  std::uint8_t mode;  // the mode the hour is spent in
  double first_from;  // the first measured minute
};
void PrintTo(const LongRun& r, std::ostream* os) { *os << r.name; }

class AnHourOfMachineTime : public ::testing::TestWithParam<LongRun> {};

TEST_P(AnHourOfMachineTime, KeepsMemoryAndTheRetraceRateSteady) {
  const LongRun& c = GetParam();
  constexpr double kHour = 3600;
  ScratchFolder dos;
  LongRunHost host;
  host.limit = pc::from_seconds(kHour);
  host.stop_at(host.limit, 124);
  if (c.key >= 0) host.key_at(pc::from_seconds(c.key));
  host.memory_checkpoint = pc::from_seconds(600);
  host.first = {c.first_from, c.first_from + 60, 0, 0};
  host.last = {kHour - 61, kHour - 1, 0, 0};
  pc::Machine m(host);
  m.dos.directory = dos.path.string();

  ASSERT_EQ(pc::run_program(m, bbstro_main), 124);

  EXPECT_EQ(host.last_mode, c.mode);
  // Every retrace of the hour, in order, none twice, none left out; as many
  // in the last minute as in the first.
  EXPECT_NEAR(static_cast<double>(host.frames), kHour * kRetraceHz, 1.5);
  EXPECT_EQ(host.out_of_order, 0u);
  EXPECT_EQ(host.last_frame + 1, host.frames);
  EXPECT_NEAR(static_cast<double>(host.first.retraces), 60 * kRetraceHz, 1.0);
  EXPECT_NEAR(static_cast<double>(host.last.retraces), 60 * kRetraceHz, 1.0);
  EXPECT_LT(pc::to_seconds(pc::retrace_start(host.last_frame + 1)) - kHour, 1 / kRetraceHz + 1e-9);
  // The show changes its picture (nearly) every retrace; the last minute
  // does as the first did.
  EXPECT_GT(host.first.changes, 60 * kRetraceHz * 0.5);
  EXPECT_NEAR(static_cast<double>(host.last.changes), static_cast<double>(host.first.changes),
              0.05 * static_cast<double>(host.first.changes));
  // From the tenth minute to the last: no growth beyond allocator noise.
  EXPECT_LE(host.heap_at_end, host.heap_at_checkpoint + 64 * 1024)
      << "allocated bytes grew from " << host.heap_at_checkpoint << " to " << host.heap_at_end;
  EXPECT_EQ(host.dos_heap_at_end, host.dos_heap_at_checkpoint);
  EXPECT_GT(host.dos_heap_at_end, 0u) << "the module's block stays held while the music plays";
}

INSTANTIATE_TEST_SUITE_P(Phases, AnHourOfMachineTime,
                         ::testing::Values(LongRun{"graphics_show", -1, 0x13, 5}, LongRun{"text_screen", 10, 3, 20}),
                         [](const ::testing::TestParamInfo<LongRun>& p) { return std::string(p.param.name); });

}  // namespace
