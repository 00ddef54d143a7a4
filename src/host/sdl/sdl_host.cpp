// Real time for the machine: waits sleep on a condition variable until the
// wall clock reaches the target or input arrives; frames are handed over in
// a one-frame slot; FM writes are applied by the audio callback at the sample
// their machine time falls on.
#include "host/sdl/sdl_host.h"

#include <algorithm>

namespace host {

SdlHost::SdlHost(void (*frame_ready)())
    : frame_ready_(frame_ready),
      anchor_(wall_ns()),
      newest_(std::make_unique<pc::DisplayState>()),
      back_(std::make_unique<pc::DisplayState>()) {}

std::int64_t SdlHost::wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

pc::MachineTime SdlHost::wall_machine_time() const { return wall_ns() - anchor_.load(); }

pc::MachineTime SdlHost::wait_until(pc::MachineTime now, pc::MachineTime target) {
  std::unique_lock<std::mutex> lock(input_mutex_);
  if (stopping_) return target;
  std::int64_t anchor = anchor_.load();
  std::int64_t wall = wall_ns();
  if (wall - (anchor + now) > kMaxLagNs) {
    // After a stall (a suspended process, a slow start) the machine would
    // otherwise rush through the missed time: carry on from here instead.
    anchor = wall - now;
    anchor_.store(anchor);
    pacing_.reanchored();
  }
  const std::int64_t deadline = anchor + target;
  if (deadline - wall < kShortestSleepNs) return target;
  if (deadline - wall < kMaxLeadNs && pc::retrace_at_or_before(target) == pc::retrace_at_or_before(now)) {
    return target;
  }
  while (!wake_ && wall < deadline) {
    input_cv_.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)));
    wall = wall_ns();
  }
  if (stopping_ || wall >= deadline) return target;
  return std::clamp<pc::MachineTime>(wall - anchor, now, target);
}

void SdlHost::poll_input(pc::Machine& m) {
  std::deque<PcKey> keys;
  {
    std::lock_guard<std::mutex> lock(input_mutex_);
    keys.swap(keys_);
    wake_ = false;
  }
  for (const PcKey& k : keys) {
    if (k.kind == PcKey::kCtrlBreak) {
      m.note_ctrl_break();
    } else if (k.kind == PcKey::kKey) {
      m.type_key(k.ch, k.scan);
    }
  }
}

void SdlHost::queue_key(const PcKey& key) {
  if (key.kind == PcKey::kNone) return;
  {
    std::lock_guard<std::mutex> lock(input_mutex_);
    keys_.push_back(key);
    wake_ = true;
  }
  input_cv_.notify_all();
}

void SdlHost::stop(pc::Machine& m, int code) {
  m.request_stop(code);
  {
    std::lock_guard<std::mutex> lock(input_mutex_);
    wake_ = true;
    stopping_ = true;
  }
  input_cv_.notify_all();
}

void SdlHost::present(const pc::DisplayState& display) {
  pacing_.retrace(display.frame, wall_machine_time() - pc::retrace_start(display.frame));
  bool was_fresh;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    *newest_ = display;
    was_fresh = fresh_;
    fresh_ = true;
  }
  // One wake-up is enough until the main thread takes the frame.
  if (was_fresh) pacing_.frame_replaced();
  if (!was_fresh && frame_ready_) frame_ready_();
}

void SdlHost::present_filled() {
  pacing_.retrace(back_->frame, wall_machine_time() - pc::retrace_start(back_->frame));
  bool was_fresh;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    newest_.swap(back_);
    was_fresh = fresh_;
    fresh_ = true;
  }
  if (was_fresh) pacing_.frame_replaced();
  if (!was_fresh && frame_ready_) frame_ready_();
}

bool SdlHost::take_frame(pc::DisplayState& out) {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  if (!fresh_) return false;
  out = *newest_;
  fresh_ = false;
  return true;
}

bool SdlHost::take_frame(std::unique_ptr<pc::DisplayState>& out) {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  if (!fresh_) return false;
  newest_.swap(out);
  fresh_ = false;
  return true;
}

void SdlHost::enable_audio(int rate) {
  rate_ = rate;
  synth_ = std::make_unique<OplSynth>();
  audio_on_.store(true);
}

void SdlHost::disable_audio() {
  audio_on_.store(false);
  std::lock_guard<std::mutex> lock(audio_mutex_);
  writes_.clear();
  writes_.shrink_to_fit();
}

std::size_t SdlHost::queued_fm_writes() {
  std::lock_guard<std::mutex> lock(audio_mutex_);
  return writes_.size();
}

void SdlHost::opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) {
  if (!audio_on_.load()) return;
  std::lock_guard<std::mutex> lock(audio_mutex_);
  if (writes_.size() >= kMaxQueuedWrites) {
    // The callback has not taken a write for a long time: no sound is
    // coming out, and the show must not pile up memory for it.
    audio_on_.store(false);
    writes_.clear();
    writes_.shrink_to_fit();
    return;
  }
  writes_.push_back(FmWrite{t, reg, value});
}

void SdlHost::fill_audio(std::int16_t* out, int n) {
  if (n <= 0) return;
  // The buffer being filled is heard about one buffer from now; it covers
  // the machine time that ends at the wall clock's machine time, so that the
  // writes keep their spacing and sound one buffer late.
  const pc::MachineTime end = wall_machine_time();
  auto time_of = [&](std::uint64_t sample) {
    return audio_origin_ +
           static_cast<pc::MachineTime>(static_cast<pc::WideInt>(sample) * pc::kNanosPerSecond / rate_);
  };
  const pc::MachineTime buffer_ns = static_cast<pc::MachineTime>(static_cast<pc::WideInt>(n) * pc::kNanosPerSecond / rate_);
  pacing_.audio_buffer(PacingMonitor::wall_ns(), buffer_ns);
  const pc::MachineTime start = time_of(audio_samples_);
  if (!audio_started_ || std::abs((start + buffer_ns) - end) > 4 * buffer_ns + 20 * pc::kNanosPerMilli) {
    // First buffer, or the device's clock has drifted from the wall's (or
    // the machine was re-anchored): line up again.
    audio_started_ = true;
    audio_origin_ = end - buffer_ns;
    audio_samples_ = 0;
  }
  const pc::MachineTime buffer_end = time_of(audio_samples_ + static_cast<std::uint64_t>(n));
  due_.clear();
  {
    std::lock_guard<std::mutex> lock(audio_mutex_);
    auto split = std::find_if(writes_.begin(), writes_.end(), [&](const FmWrite& w) { return w.t >= buffer_end; });
    due_.assign(writes_.begin(), split);
    writes_.erase(writes_.begin(), split);
  }
  int done = 0;
  for (const FmWrite& w : due_) {
    // The sample the write falls on, within this buffer.
    int at = 0;
    if (w.t > time_of(audio_samples_)) {
      at = static_cast<int>(static_cast<pc::WideInt>(w.t - audio_origin_) * rate_ / pc::kNanosPerSecond -
                            static_cast<pc::WideInt>(audio_samples_));
      at = std::clamp(at, 0, n);
    }
    if (at > done) {
      synth_->render(out + done, at - done);
      done = at;
    }
    synth_->write(w.reg, w.value);
  }
  if (done < n) synth_->render(out + done, n - done);
  audio_samples_ += static_cast<std::uint64_t>(n);
}

}  // namespace host
