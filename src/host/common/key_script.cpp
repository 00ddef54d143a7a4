/*
 * Plays timed keys into a machine by its clock: waits end early at the next key or the limit, and
 * polling then delivers what is due.
 */
#include "host/common/key_script.h"

#include <algorithm>

#include "platform/machine.h"

namespace host {

pc::MachineTime KeyScript::wait_until(pc::MachineTime now, pc::MachineTime target) const {
  pc::MachineTime reached = target;
  // Only a key after now counts; an overdue one would give a time in the past.
  if (next_key_ < keys_.size() && keys_[next_key_].at > now) reached = std::min(reached, keys_[next_key_].at);
  if (now < limit_) reached = std::min(reached, limit_);
  return reached;
}

void KeyScript::poll_input(pc::Machine& m) {
  while (next_key_ < keys_.size() && keys_[next_key_].at <= m.now) {
    const TimedKey& key = keys_[next_key_++];
    if (key.ctrl_break) {
      m.note_ctrl_break();
    } else {
      m.type_key(key.ch, key.scan);
    }
  }
  // The flag keeps this to one request, however often polling goes on.
  if (m.now >= limit_ && !limit_reached_) {
    limit_reached_ = true;
    m.request_stop(kTimeLimitStatus);
  }
}

}  // namespace host
