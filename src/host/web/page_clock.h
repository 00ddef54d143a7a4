// Machine time on the page's clock, by the window host's rules: the page's
// clock is read once an animation frame (its timestamp), the machine runs
// up to that time and then waits for the next frame; machine time is the
// page's clock minus a fixed anchor, so it never drifts; when the machine
// lags the page by more than kMaxLagNs (no animation frames came: a hidden
// tab, a stalled page), the anchor moves so that the machine goes on from
// where it stopped instead of racing through the missed time.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/machine_time.h"

namespace host {

class PageClock {
 public:
  static constexpr std::int64_t kMaxLagNs = 250 * pc::kNanosPerMilli;

  // Machine time 0 is page time start_ns.
  explicit PageClock(std::int64_t start_ns) : frame_ns_(start_ns), anchor_(start_ns) {}

  // An animation frame came, stamped frame_ns.
  void frame(std::int64_t frame_ns) { frame_ns_ = std::max(frame_ns_, frame_ns); }

  // Whether the machine, at now, may run on to target in this frame (else
  // it waits for the next). Re-anchors first when now lags too far.
  bool reaches(pc::MachineTime now, pc::MachineTime target) {
    if (frame_ns_ - (anchor_ + now) > kMaxLagNs) {
      anchor_ = frame_ns_ - now;
      ++reanchors_;
    }
    return anchor_ + target <= frame_ns_;
  }

  // The machine time of this frame, within [now, target]: where a wait cut
  // short by input ends.
  pc::MachineTime cut(pc::MachineTime now, pc::MachineTime target) const {
    return std::clamp<pc::MachineTime>(frame_ns_ - anchor_, now, target);
  }

  // The machine, at now, goes on from the frame at page time frame_ns (after
  // it ran on virtual time up to now): the anchor moves to put now there.
  void restart(std::int64_t frame_ns, pc::MachineTime now) {
    frame_ns_ = std::max(frame_ns_, frame_ns);
    anchor_ = frame_ns_ - now;
  }

  std::int64_t anchor() const { return anchor_; }
  int reanchors() const { return reanchors_; }

 private:
  std::int64_t frame_ns_;  // the current animation frame's time
  std::int64_t anchor_;    // page time at machine time 0
  int reanchors_ = 0;
};

}  // namespace host
