// How well the window host keeps time: how late each retrace is handed over
// against its due time on the wall clock, frames the window never drew,
// sound buffers fetched too late, and when the first pictures were shown.
//
// The show's thread calls retrace and reanchored and, on the same thread,
// frame_drawn; the audio callback calls audio_buffer and fm_time; report is
// read after the
// show has ended and the sound device is closed. bbstro writes the report
// to the file named by BBSTRO_PACING_REPORT at its end, for the benchmark
// script; without that variable nothing is written.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/machine_time.h"

namespace host {

class PacingMonitor {
 public:
  // A retrace's lateness beyond which it counts as late.
  static constexpr std::int64_t kLateNs = pc::kNanosPerMilli;

  // The first frames' times are CLOCK_REALTIME nanoseconds, so that a
  // script can compare them with the moment it started the program.
  static std::int64_t wall_ns();

  // The show's thread: retrace `frame` is handed over `lateness_ns` after
  // its due time (negative: early).
  void retrace(std::uint64_t frame, std::int64_t lateness_ns);
  // The show's thread: the machine fell far behind and its clock was moved.
  void reanchored() { reanchors_.fetch_add(1, std::memory_order_relaxed); }
  // The show's thread: a frame replaced one the window had not taken yet.
  void frame_replaced() { replaced_.fetch_add(1, std::memory_order_relaxed); }

  // The audio callback: a buffer of buffer_ns of sound is asked for at
  // reading `wall` of the host's clock (ns).
  // SDL keeps one buffer playing while the next is filled, so an ask that
  // comes more than one and a half buffers after the one before leaves the
  // device without sound for a moment: an underrun.
  void audio_buffer(std::int64_t wall, std::int64_t buffer_ns);

  // The processor time of the calling thread so far (ns).
  static std::int64_t thread_cpu_ns();

  // The audio callback: the FM emulator took cpu_ns of its thread's
  // processor time. The running total is noted with the wall clock's time
  // (wall_ns) at most once a second, so that a script can tell the
  // emulator's share of any stretch of the run from the rest of the
  // process's.
  void fm_time(std::int64_t cpu_ns);

  // The window's side: a frame reached the window.
  void frame_drawn(bool graphics);

  // One "name value" line a figure.
  std::string report() const;

 private:
  std::atomic<std::uint64_t> retraces_{0};
  std::atomic<std::uint64_t> late_{0};
  std::atomic<std::int64_t> worst_ns_{0};
  std::atomic<std::uint64_t> gaps_{0};  // retrace numbers missing in the sequence
  std::atomic<std::uint64_t> reanchors_{0};
  std::atomic<std::uint64_t> replaced_{0};
  std::uint64_t next_frame_ = 0;  // show's thread only
  bool have_frame_ = false;       // show's thread only

  std::atomic<std::uint64_t> audio_buffers_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::int64_t> worst_audio_gap_ns_{0};
  std::int64_t last_ask_ = 0;  // audio thread only: the previous ask, 0 before the first

  // The emulator's processor time: the total, and (wall_ns, total) marks.
  static constexpr std::size_t kFmMarks = 3600;
  std::atomic<std::int64_t> fm_cpu_ns_{0};
  std::array<std::array<std::int64_t, 2>, kFmMarks> fm_marks_{};
  std::atomic<std::size_t> fm_mark_count_{0};
  std::int64_t fm_last_mark_ns_ = 0;  // audio thread only

  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::int64_t> first_frame_ns_{0};
  std::atomic<std::int64_t> first_graphics_ns_{0};
};

}  // namespace host
