// The window host's side of the machine: machine time on a clock (the wall
// clock in bbstro, host/sdl/clock.h) by the hosts' anchor rule
// (host/common/anchor_clock.h), keys from the window into the BIOS
// buffer, the newest finished frame for the window, and the FM chip's sound
// for the audio callback.
//
// The show runs on SDL's main thread and calls wait_until, poll_input and
// present_filled; before each wait it sleeps, the host calls the work the
// window has for that thread (before_sleep: SDL's events, which reach the
// host through queue_key and stop, and drawing the frame from take_frame),
// so that the thread wakes once a retrace for the show and the window
// together. A signal's thread calls stop. The audio callback calls
// fill_audio, which renders the machine's FM chip (platform/opl2.h) on
// SDL's audio thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "host/common/anchor_clock.h"
#include "host/sdl/clock.h"
#include "host/sdl/key_map.h"
#include "host/sdl/pacing.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace host {

class SdlHost : public pc::Host {
 public:
  // Waits that end sooner than this are not slept: the machine runs ahead
  // of the wall clock by at most this much until its next longer wait. A
  // sleep this short costs more than it is worth (the 64 us of each
  // vertical retrace, which the show waits out before waiting for the
  // next one, would otherwise be a second wake-up every retrace).
  static constexpr std::int64_t kShortestSleepNs = 200'000;
  // Nor are waits that end before the next retrace starts (the timer tick
  // that runs the music, mostly) while the machine would be no further
  // ahead of the wall clock than this: nothing outside sees the machine
  // between retraces, its FM writes carry their own machine time, and the
  // wait for the retrace after it sleeps to the retrace's due time.
  static constexpr std::int64_t kMaxLeadNs = 15'000'000;

  // Machine time runs on clock (SteadyClock in bbstro), which must outlive
  // the host. frame_ready is called from the show's thread after a new
  // frame was left for take_frame (to wake a thread that draws); it may be
  // empty, as in bbstro, which draws on the show's thread.
  explicit SdlHost(Clock& clock, void (*frame_ready)() = nullptr);

  // --- the show's thread ---
  // Called on the show's thread at each wait that is going to sleep, before
  // it sleeps, without the host's locks held: it may queue keys, stop the
  // machine and take frames. Keys or a stop it brings end the wait without
  // a sleep; the time it takes is taken off the sleep. Set before the show
  // starts.
  void set_before_sleep(std::function<void()> work) { before_sleep_ = std::move(work); }
  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override;
  // Machine time 0 is now: called as the show starts.
  void restart_clock();
  void poll_input(pc::Machine& m) override;
  // The show's thread fills a buffer of its own at each retrace, which
  // then trades places with the newest frame's: no frame is copied (so the
  // machine never calls present).
  pc::DisplayState* frame_buffer() override { return back_.get(); }
  void present_filled() override;

  // --- the window's side: in bbstro the show's thread in before_sleep
  // (stop from the signals' thread too); any thread may call them ---
  void queue_key(const PcKey& key);
  // Asks the machine to end with code and wakes the show's thread.
  void stop(pc::Machine& m, int code);
  // Takes the newest frame presented since the last call, without a copy:
  // out (not empty) is given it and its old buffer is kept for the next
  // present; false when there is none.
  bool take_frame(std::unique_ptr<pc::DisplayState>& out);

  // --- audio ---
  // The chip's sound is wanted (at its own rate, pc::Opl2::kRate); until
  // then fill_audio gives silence.
  void enable_audio(pc::Opl2& chip);
  // The device is gone (unplugged, or its driver failed while playing):
  // the chip is no longer rendered, so it soon stops keeping the writes no
  // callback will take (platform/opl2.h), and the show runs on silently.
  void disable_audio();
  // Fills n samples for the device with the chip's sound of the machine
  // time that ends at the wall clock's machine time (heard about one buffer
  // later): the writes keep their spacing and sound one buffer late. A
  // stretch the callback fell behind by is made unheard (up to the
  // machine's time at its latest wait); while the wall clock is well behind
  // the sound already made (the machine's clock was re-anchored after a
  // stall), silence.
  void fill_audio(std::int16_t* out, int n);

  // Machine time that the clock stands for now.
  pc::MachineTime wall_machine_time() const;

  // The timekeeping figures of this run.
  PacingMonitor& pacing() { return pacing_; }

 private:
  Clock& clock_;
  void (*frame_ready_)();
  std::function<void()> before_sleep_;
  PacingMonitor pacing_;

  // Machine time on the clock, by the hosts' one rule (re-anchored after a
  // stall); the show's thread's, under input_mutex_.
  AnchorClock machine_clock_;
  // Its anchor, the clock's reading (ns) at machine time 0, for the audio
  // thread.
  std::atomic<std::int64_t> anchor_;

  std::mutex input_mutex_;
  std::condition_variable input_cv_;
  std::deque<PcKey> keys_;  // typed in the window, not yet handed over
  bool wake_ = false;       // input or a stop arrived since the last poll
  bool stopping_ = false;   // a stop was asked: time no longer waits

  std::mutex frame_mutex_;
  std::unique_ptr<pc::DisplayState> newest_;  // the newest finished frame
  std::unique_ptr<pc::DisplayState> back_;    // the show thread's, being filled
  bool fresh_ = false;                        // newest_ not yet taken

  std::atomic<pc::Opl2*> chip_{nullptr};
  std::atomic<pc::MachineTime> machine_now_{0};  // the machine's time at its latest wait
  // Audio thread only:
  bool audio_started_ = false;
  bool audio_realigning_ = false;    // ahead of the clock: silence until lined up
  std::uint64_t audio_samples_ = 0;  // samples the chip has made for the device
};

}  // namespace host
