// Real time for the machine: waits sleep until the clock reaches the target
// or input arrives; frames are handed over in a one-frame slot; the audio
// callback renders the FM chip up to the clock's machine time.
#include "host/sdl/sdl_host.h"

#include <algorithm>

namespace host {

SdlHost::SdlHost(Clock& clock, void (*frame_ready)())
    : clock_(clock),
      frame_ready_(frame_ready),
      machine_clock_(clock.now_ns()),
      anchor_(machine_clock_.anchor()),
      newest_(std::make_unique<pc::DisplayState>()),
      back_(std::make_unique<pc::DisplayState>()) {}

pc::MachineTime SdlHost::wall_machine_time() const { return clock_.now_ns() - anchor_.load(); }

pc::MachineTime SdlHost::wait_until(pc::MachineTime now, pc::MachineTime target) {
  machine_now_.store(now);
  std::unique_lock<std::mutex> lock(input_mutex_);
  if (stopping_) return target;
  std::int64_t wall = clock_.now_ns();
  machine_clock_.frame(wall);
  const int reanchors = machine_clock_.reanchors();
  const bool reached = machine_clock_.reaches(now, target);
  if (machine_clock_.reanchors() != reanchors) {
    // After a stall (a suspended process, a slow start) the machine would
    // otherwise rush through the missed time: it carries on from here.
    anchor_.store(machine_clock_.anchor());
    pacing_.reanchored();
  }
  if (reached) return target;
  const std::int64_t deadline = machine_clock_.due(target);
  if (deadline - wall < kShortestSleepNs) return target;
  if (deadline - wall < kMaxLeadNs && pc::retrace_at_or_before(target) == pc::retrace_at_or_before(now)) {
    return target;
  }
  if (before_sleep_) {
    lock.unlock();
    before_sleep_();
    lock.lock();
    if (stopping_) return target;
    wall = clock_.now_ns();
    machine_clock_.frame(wall);
  }
  while (!wake_ && wall < deadline) {
    clock_.sleep_until(lock, input_cv_, deadline);
    wall = clock_.now_ns();
  }
  machine_clock_.frame(wall);
  if (stopping_ || wall >= deadline) return target;
  return machine_clock_.cut(now, target);
}

void SdlHost::restart_clock() {
  std::lock_guard<std::mutex> lock(input_mutex_);
  machine_clock_.restart(clock_.now_ns(), 0);
  anchor_.store(machine_clock_.anchor());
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

void SdlHost::present_filled() {
  pacing_.retrace(back_->frame, wall_machine_time() - pc::retrace_start(back_->frame));
  bool was_fresh;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    newest_.swap(back_);
    was_fresh = fresh_;
    fresh_ = true;
  }
  // One wake-up is enough until the main thread takes the frame.
  if (was_fresh) pacing_.frame_replaced();
  if (!was_fresh && frame_ready_) frame_ready_();
}

bool SdlHost::take_frame(std::unique_ptr<pc::DisplayState>& out) {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  if (!fresh_) return false;
  newest_.swap(out);
  fresh_ = false;
  return true;
}

void SdlHost::enable_audio(pc::Opl2& chip) { chip_.store(&chip); }

void SdlHost::disable_audio() { chip_.store(nullptr); }

void SdlHost::fill_audio(std::int16_t* out, int n) {
  if (n <= 0) return;
  constexpr int kRate = pc::Opl2::kRate;
  const pc::MachineTime buffer_ns =
      static_cast<pc::MachineTime>(static_cast<pc::WideInt>(n) * pc::kNanosPerSecond / kRate);
  pacing_.audio_buffer(clock_.now_ns(), buffer_ns);
  int filled = 0;
  if (pc::Opl2* chip = chip_.load()) {
    const std::int64_t cpu_before = PacingMonitor::thread_cpu_ns();
    // The earliest machine time that falls on sample k.
    auto time_of = [](std::int64_t k) {
      return static_cast<pc::MachineTime>((static_cast<pc::WideInt>(k) * pc::kNanosPerSecond + kRate - 1) / kRate);
    };
    const pc::MachineTime end_time = wall_machine_time();
    const std::int64_t end = end_time <= 0 ? 0 : static_cast<std::int64_t>(pc::Opl2::sample_at(end_time));
    // How far the buffer's due start is past the sound made so far; off by
    // more than four buffers and 20 ms, the device's clock and the wall's
    // have parted.
    const std::int64_t behind = end - n - static_cast<std::int64_t>(audio_samples_);
    const std::int64_t slack = 4 * static_cast<std::int64_t>(n) + kRate / 50;
    auto discard = [](const std::int16_t*, std::size_t) {};
    if (behind > slack || (!audio_started_ && behind > 0)) {
      // Never past the machine's time at its latest wait: when the clock
      // ran on and the machine did not (the process was stopped), the
      // machine re-anchors at its next wait and the sound goes on from
      // where it was, instead of making the stopped time unheard.
      const auto machine = static_cast<std::int64_t>(pc::Opl2::sample_at(machine_now_.load()));
      const std::int64_t to = std::min(end - n, machine);
      if (to > static_cast<std::int64_t>(audio_samples_)) audio_samples_ = chip->render_until(time_of(to), discard);
    }
    audio_started_ = true;
    // Ahead by more than that (the machine's clock was re-anchored after a
    // stall): silence for what the sound is ahead by, buffer after buffer,
    // until it lines up with the clock again to the sample, instead of
    // hearing every write late from then on.
    if (behind < -slack) audio_realigning_ = true;
    int silence = 0;
    if (audio_realigning_) {
      silence = static_cast<int>(std::clamp<std::int64_t>(-behind, 0, n));
      if (silence < n) audio_realigning_ = false;
    }
    std::fill(out, out + silence, std::int16_t{0});
    filled = silence;
    if (silence == n) {
      // Nothing is made, but the writes due by now are taken.
      audio_samples_ = chip->render_until(end_time, discard);
    } else {
      audio_samples_ = chip->render_until(time_of(static_cast<std::int64_t>(audio_samples_) + n - silence),
                                          [&](const std::int16_t* samples, std::size_t k) {
                                            const std::size_t take = std::min(k, static_cast<std::size_t>(n - filled));
                                            std::copy(samples, samples + take, out + filled);
                                            filled += static_cast<int>(take);
                                          });
    }
    pacing_.fm_time(PacingMonitor::thread_cpu_ns() - cpu_before);
  }
  std::fill(out + filled, out + n, std::int16_t{0});
}

}  // namespace host
