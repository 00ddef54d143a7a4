// The window host's timekeeping figures, counted as the threads go and
// written out once at the end.
#include "host/sdl/pacing.h"

#include <time.h>

#include <cinttypes>
#include <cstdio>

namespace host {
namespace {

// Lock-free maximum. A failed exchange reloads seen with the current value, so the loop retries
// only while v is still larger and never lowers a worst value another thread has just raised.
void raise_to(std::atomic<std::int64_t>& worst, std::int64_t v) {
  std::int64_t seen = worst.load(std::memory_order_relaxed);
  while (v > seen && !worst.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
  }
}

}  // namespace

std::int64_t PacingMonitor::wall_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * pc::kNanosPerSecond + ts.tv_nsec;
}

// next_frame_ is the number expected next: after frame 10 it is 11, so frame 14 adds 3 missing
// retraces. The first call has nothing to compare with and adds none.
void PacingMonitor::retrace(std::uint64_t frame, std::int64_t lateness_ns) {
  if (have_frame_ && frame > next_frame_) gaps_.fetch_add(frame - next_frame_, std::memory_order_relaxed);
  have_frame_ = true;
  next_frame_ = frame + 1;
  retraces_.fetch_add(1, std::memory_order_relaxed);
  if (lateness_ns > kLateNs) late_.fetch_add(1, std::memory_order_relaxed);
  raise_to(worst_ns_, lateness_ns);
}

// A last_ask_ of 0 means no buffer was asked for yet, so the first call only sets the mark. Later
// gaps count as underruns beyond one and a half buffers: for a 40 ms buffer, above 60 ms.
void PacingMonitor::audio_buffer(std::int64_t wall, std::int64_t buffer_ns) {
  audio_buffers_.fetch_add(1, std::memory_order_relaxed);
  if (last_ask_ != 0) {
    const std::int64_t gap = wall - last_ask_;
    raise_to(worst_audio_gap_ns_, gap);
    if (gap > buffer_ns + buffer_ns / 2) underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  last_ask_ = wall;
}

// Counts the calling thread's CPU time only, so a difference makes sense just between two readings
// on the same thread.
std::int64_t PacingMonitor::thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * pc::kNanosPerSecond + ts.tv_nsec;
}

void PacingMonitor::fm_time(std::int64_t cpu_ns) {
  // A separate load and store, not an atomic add: this is correct only while a single thread calls
  // fm_time.
  const std::int64_t total = fm_cpu_ns_.load(std::memory_order_relaxed) + cpu_ns;
  fm_cpu_ns_.store(total, std::memory_order_relaxed);
  const std::int64_t now = wall_ns();
  const std::size_t count = fm_mark_count_.load(std::memory_order_relaxed);
  // The first call leaves a mark at once, later ones at least a second apart, until the array is
  // full; the total goes on growing after that.
  if (count < kFmMarks && (count == 0 || now - fm_last_mark_ns_ >= pc::kNanosPerSecond)) {
    fm_marks_[count] = {now, total};
    // The mark is written before the count is released, so a reader that sees the new count also
    // sees the mark.
    fm_mark_count_.store(count + 1, std::memory_order_release);
    fm_last_mark_ns_ = now;
  }
}

void PacingMonitor::frame_drawn(bool graphics) {
  drawn_.fetch_add(1, std::memory_order_relaxed);
  // The exchange succeeds only while the stored time is still 0, which keeps the first frame's
  // time. When it fails it writes the stored time into none, hence the reset before the second
  // use.
  std::int64_t none = 0;
  const std::int64_t now = wall_ns();
  first_frame_ns_.compare_exchange_strong(none, now, std::memory_order_relaxed);
  none = 0;
  if (graphics) first_graphics_ns_.compare_exchange_strong(none, now, std::memory_order_relaxed);
}

std::string PacingMonitor::report() const {
  char text[1024];
  // clang-format off
  std::snprintf(text, sizeof text,
                "retraces %" PRIu64 "\n"
                "late_retraces %" PRIu64 "\n"
                "worst_lateness_us %" PRId64 "\n"
                "missing_retraces %" PRIu64 "\n"
                "reanchors %" PRIu64 "\n"
                "frames_replaced_before_drawn %" PRIu64 "\n"
                "frames_drawn %" PRIu64 "\n"
                "audio_buffers %" PRIu64 "\n"
                "audio_underruns %" PRIu64 "\n"
                "worst_audio_gap_us %" PRId64 "\n"
                "first_frame_wall_ns %" PRId64 "\n"
                "first_graphics_frame_wall_ns %" PRId64 "\n",
                retraces_.load(), late_.load(), worst_ns_.load() / 1000, gaps_.load(), reanchors_.load(),
                replaced_.load(), drawn_.load(), audio_buffers_.load(), underruns_.load(),
                worst_audio_gap_ns_.load() / 1000, first_frame_ns_.load(), first_graphics_ns_.load());
  // clang-format on
  std::string out = text;
  out += "fm_cpu_ns " + std::to_string(fm_cpu_ns_.load()) + "\n";
  // Pairs with the release in fm_time: marks below this count are complete even if the audio side
  // is still adding more.
  const std::size_t marks = fm_mark_count_.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < marks; ++i) {
    out += "fm_cpu_at " + std::to_string(fm_marks_[i][0]) + " " + std::to_string(fm_marks_[i][1]) + "\n";
  }
  return out;
}

}  // namespace host
