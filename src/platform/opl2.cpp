// The FM chip: stamped register writes queued by the machine's thread,
// handed to AdPlug's Nuked OPL3 emulator by the rendering thread when the
// samples before the one their machine time falls on are made (the
// emulator's buffer then spaces them out: opl2.h), the sound folded to mono.
#include "platform/opl2.h"

#include <algorithm>


// The library's C interface; its header declares it without C linkage.
extern "C" {
#include <adplug/nukedopl.h>
}

namespace pc {

struct Opl2::Emulator {
  // Samples are made in pieces of this many, on the emulator's own buffers.
  static constexpr std::size_t kPiece = 512;
  opl3_chip chip;
  Bit16s stereo[2 * kPiece];
  std::int16_t mono[kPiece];
};

Opl2::Opl2() : emulator_(std::make_unique<Emulator>()) { reset(); }

Opl2::~Opl2() = default;

void Opl2::reset() {
  std::scoped_lock lock(render_mutex_, queue_mutex_);
  index_ = 0;
  registers_.fill(0);
  queue_.clear();
  unheard_ = false;
  // The emulator itself is reset by the first render_until after this: a
  // host that only takes the writes (the page's show, whose chip runs
  // apart) then never calls into it, and its link leaves the emulator out.
  emulator_due_ = true;
  made_ = 0;
}

std::uint64_t Opl2::sample_at(MachineTime t) {
  if (t <= 0) return 0;
  return static_cast<std::uint64_t>(static_cast<WideInt>(t) * kRate / kNanosPerSecond);
}

void Opl2::write(MachineTime t, std::uint8_t reg, std::uint8_t value) {
  registers_[reg] = value;
  std::lock_guard<std::mutex> lock(queue_mutex_);
  if (unheard_) return;
  if (queue_.size() >= kMaxQueuedWrites) {
    // No one has taken a write for about a minute of music.
    unheard_ = true;
    queue_.clear();
    queue_.shrink_to_fit();
    return;
  }
  queue_.push_back(Write{t, reg, value});
}

std::size_t Opl2::queued_writes() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.size();
}

void Opl2::make(std::uint64_t n, Sink& sink) {
  Emulator& e = *emulator_;
  while (n > 0) {
    const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, Emulator::kPiece));
    OPL3_GenerateStream(&e.chip, e.stereo, static_cast<Bit32u>(k));
    for (std::size_t i = 0; i < k; ++i) {
      e.mono[i] = static_cast<std::int16_t>((e.stereo[2 * i] + e.stereo[2 * i + 1]) / 2);
    }
    sink(e.mono, k);
    made_ += k;
    n -= k;
  }
}

std::uint64_t Opl2::render_until(MachineTime t, Sink sink) {
  std::lock_guard<std::mutex> render_lock(render_mutex_);
  if (emulator_due_) {
    emulator_due_ = false;
    OPL3_Reset(&emulator_->chip, kRate);
  }
  const std::uint64_t end = sample_at(t);
  due_.clear();
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    unheard_ = false;  // someone listens again
    auto split = std::find_if(queue_.begin(), queue_.end(), [&](const Write& w) { return sample_at(w.t) >= end; });
    due_.assign(queue_.begin(), split);
    queue_.erase(queue_.begin(), split);
  }
  for (const Write& w : due_) {
    // A write whose sample is made already (one that reached the queue
    // late) is handed over with the samples made so far.
    const std::uint64_t at = sample_at(w.t);
    if (at > made_) make(at - made_, sink);
    OPL3_WriteRegBuffered(&emulator_->chip, w.reg, w.value);
  }
  if (end > made_) make(end - made_, sink);
  return made_;
}

std::size_t Opl2::take_writes(MachineTime t, std::vector<Write>& out) {
  const std::uint64_t end = sample_at(t);
  std::lock_guard<std::mutex> lock(queue_mutex_);
  unheard_ = false;  // someone listens again
  auto split = std::find_if(queue_.begin(), queue_.end(), [&](const Write& w) { return sample_at(w.t) >= end; });
  const auto n = static_cast<std::size_t>(split - queue_.begin());
  out.insert(out.end(), queue_.begin(), split);
  queue_.erase(queue_.begin(), split);
  return n;
}

}  // namespace pc
