// Machine time on a host's clock, one rule for the window and the page:
// machine time is the clock's reading minus a fixed anchor, so it never
// drifts; when the machine lags the clock by more than kMaxLagNs (a stall:
// a suspended process, a hidden tab that gets no animation frames), the
// anchor moves so that the machine goes on from where it stopped instead of
// racing through the missed time.
//
// The host reads its clock (the wall clock at each wait in the window, the
// timestamp of each animation frame in the page) and hands the reading over
// in frame(); the machine then runs on to a target while reaches() says so.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/machine_time.h"

namespace host {

class AnchorClock {
 public:
  static constexpr std::int64_t kMaxLagNs = 250 * pc::kNanosPerMilli;

  // Machine time 0 is the reading start_ns.
  explicit AnchorClock(std::int64_t start_ns) : frame_ns_(start_ns), anchor_(start_ns) {}

  // The clock read frame_ns (a reading before the last one changes nothing).
  void frame(std::int64_t frame_ns) { frame_ns_ = std::max(frame_ns_, frame_ns); }

  // Whether the machine, at now, may run on to target at the last reading
  // (else it waits for a later one). Re-anchors first when now lags too far.
  bool reaches(pc::MachineTime now, pc::MachineTime target) {
    if (frame_ns_ - (anchor_ + now) > kMaxLagNs) {
      anchor_ = frame_ns_ - now;
      ++reanchors_;
    }
    return due(target) <= frame_ns_;
  }

  // The reading at which machine time t is due, on the current anchor.
  std::int64_t due(pc::MachineTime t) const { return anchor_ + t; }

  // The machine time of the last reading, within [now, target]: where a
  // wait cut short by input ends.
  pc::MachineTime cut(pc::MachineTime now, pc::MachineTime target) const {
    return std::clamp<pc::MachineTime>(frame_ns_ - anchor_, now, target);
  }

  // The machine, at now, goes on from the reading frame_ns (after it ran
  // on virtual time up to now, or as it starts): the anchor moves to put
  // now there.
  void restart(std::int64_t frame_ns, pc::MachineTime now) {
    frame_ns_ = std::max(frame_ns_, frame_ns);
    anchor_ = frame_ns_ - now;
  }

  std::int64_t anchor() const { return anchor_; }
  int reanchors() const { return reanchors_; }

 private:
  std::int64_t frame_ns_;  // the last reading
  std::int64_t anchor_;    // the reading at machine time 0
  int reanchors_ = 0;
};

}  // namespace host
