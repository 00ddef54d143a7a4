#include "host/web/phase_jump.h"

#include <cstddef>

namespace host {

namespace {
constexpr int kGraphicsMode = 0x13;
}  // namespace

static_assert(kPhaseNames.size() == static_cast<std::size_t>(Phase::kClosing) + 1);

void PhaseJump::presented(int mode, pc::MachineTime now) {
  if (done_) return;
  if (now > kGiveUpAfter) {
    done_ = true;
    return;
  }
  if (mode == kGraphicsMode) {
    seen_graphics_ = true;
    if (target_ == Phase::kGraphics) done_ = true;
  } else if (seen_graphics_ && graphics_key_) {
    seen_text_ = true;
    if (target_ == Phase::kText) done_ = true;
  }
}

bool PhaseJump::type_key_now(bool key_waiting, pc::MachineTime now) {
  if (done_) return false;
  if (now > kGiveUpAfter) {
    done_ = true;
    return false;
  }
  if (seen_graphics_ && !graphics_key_) {
    graphics_key_ = true;
    return true;
  }
  if (target_ == Phase::kClosing && seen_text_) {
    if (!text_key_) {
      text_key_ = true;
      return true;
    }
    // The text screen has read its key: the closing runs.
    if (!key_waiting) done_ = true;
  }
  return false;
}

}  // namespace host
