// The input of a host on virtual time: the keys of a key script, typed when
// the machine's clock reaches them, and the time limit, which stops the
// program with kTimeLimitStatus. Shared by bbstro-capture and the web
// build's node host, so that one key script drives both alike.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "host/common/capture_options.h"
#include "platform/machine_time.h"

namespace pc {
struct Machine;
}

namespace host {

class KeyScript {
 public:
  // keys in time order (as parse_capture_options sorts them).
  KeyScript(std::vector<TimedKey> keys, pc::MachineTime limit) : keys_(std::move(keys)), limit_(limit) {}

  // Host::wait_until: the clock may run to target, or only up to the next
  // key or the limit, whichever comes first after now.
  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) const;

  // Host::poll_input: types the keys that are due and, once the limit is
  // reached, asks the machine to stop.
  void poll_input(pc::Machine& m);

 private:
  std::vector<TimedKey> keys_;
  pc::MachineTime limit_;
  std::size_t next_key_ = 0;  // the first key not yet typed
  bool limit_reached_ = false;
};

}  // namespace host
