// The FM sound chip: a Yamaha YM3812 (OPL2), as on an AdLib card, making its
// sound at its own rate of 49,716 samples a second. The sound is AdPlug's
// Nuked OPL3 emulator (the libadplug library, as it is) given the OPL2's
// registers, its stereo output folded to mono ((left + right) / 2).
//
// Ports:
//   388h write  register index for the next write to 389h (write_388).
//   388h read   status: 00h, no timer has expired (read_388; the
//               chip's timers are not emulated, the show never starts them).
//   389h write  data for the indexed register (write_389), stamped with
//               the machine time of the write.
//
// Time: sample k of the sound stands for machine time k / 49,716 s; a write
// at machine time t falls on sample n = floor(t * 49,716 / 1e9), the one at
// or before t. It is handed to the emulator once samples 0 to n - 1 are
// made, through AdPlug's buffered write (OPL3_WriteRegBuffered, as AdPlug's
// own players write). The emulator applies a buffered write at the end of
// the step that computes its next sample, keeps buffered writes at least
// two steps apart (a write less than two steps after the one before waits
// until two steps after it), and hands each sample out two steps after it
// computes it. So a lone write is first heard at sample n + 2; in general a
// write is heard from sample max(n + 2, h + 2), h the sample the write
// before it is heard from (3 before the first write since reset: nothing is
// heard before sample 5). Two writes in one sample are heard from n + 2 and
// n + 4; a burst of k writes (a voice's registers, a row of the music) is
// spread over 2k samples. The rule depends on the writes and their machine
// times alone, not on how the sound is rendered.
//
// Sound: render_until(t, sink) makes every sample before the one at or
// before t that is not made yet, applying the writes due on the way, and
// hands them to the sink in pieces. It is the one call a host makes to hear
// the chip here; how large its pieces are changes nothing in the sound.
// A host whose sound is made elsewhere (the page's audio thread, which runs
// an Opl2 of its own: host/web/fm_chip.cpp) takes the writes instead:
// take_writes(t, out) hands over, in order, the queued writes that a
// render_until(t) would apply, and renders nothing. Given to another Opl2 at
// their machine times, in that order, they make the same samples.
//
// Threads: the machine's thread writes (the ports); the rendering runs on
// one host thread at a time (the window's audio callback, or the capture on
// the machine's own thread). The writes wait between them in a queue whose
// lock is held only to add or take writes, never while samples are made.
// Writes are kept for a renderer for at most kMaxQueuedWrites: past that no
// one is taken to be listening (the sound device is gone, or there never
// was one), the queue is emptied and writes are dropped until the next
// render_until, so a show without sound piles up no memory.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/machine_time.h"

namespace pc {

struct Machine;

class Opl2 {
 public:
  static constexpr int kRate = 49716;
  // A register write at machine time t.
  struct Write {
    MachineTime t;
    std::uint8_t reg, value;
  };
  // About a minute of the show's music.
  static constexpr std::size_t kMaxQueuedWrites = 1 << 16;

  // Where rendered samples go: called with consecutive pieces of 16-bit
  // mono samples, in order. Refers to the caller's callable for the call.
  class Sink {
   public:
    template <class F>
      requires(!std::same_as<std::remove_cvref_t<F>, Sink> &&
               std::invocable<std::remove_reference_t<F>&, const std::int16_t*, std::size_t>)
    Sink(F&& f)  // NOLINT: made from a lambda at the call
        : target_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* target, const std::int16_t* samples, std::size_t n) {
            (*static_cast<std::remove_reference_t<F>*>(target))(samples, n);
          }) {}
    void operator()(const std::int16_t* samples, std::size_t n) const { call_(target_, samples, n); }

   private:
    void* target_;
    void (*call_)(void*, const std::int16_t*, std::size_t);
  };

  Opl2();
  ~Opl2();
  Opl2(const Opl2&) = delete;
  Opl2& operator=(const Opl2&) = delete;

  // Power-on: index 0, every register 0, no sound made, no write queued.
  // Not while a render_until runs.
  void reset();

  // --- the machine's thread ---
  void write_index(std::uint8_t index) { index_ = index; }
  std::uint8_t index() const { return index_; }
  // Register reg is given value at machine time t (times never go back).
  void write(MachineTime t, std::uint8_t reg, std::uint8_t value);
  // The value last written to each register since reset (what the chip
  // holds once the queued writes are applied).
  const std::array<std::uint8_t, 256>& registers() const { return registers_; }

  // --- the rendering thread ---
  // Renders up to machine time t (see above); returns how many samples the
  // chip has made since reset, these included. A t at or before what is
  // made already renders nothing, but still applies the writes due by then.
  std::uint64_t render_until(MachineTime t, Sink sink);
  // Instead of rendering: appends to out the queued writes that
  // render_until(t) would apply (those whose sample is before t's), in
  // order, and takes them from the queue; returns how many.
  std::size_t take_writes(MachineTime t, std::vector<Write>& out);

  // --- tests and diagnostics ---
  // Writes waiting for a render_until.
  std::size_t queued_writes() const;

  // The sample that machine time t falls on (the one at or before it; 0
  // before time 0).
  static std::uint64_t sample_at(MachineTime t);

 private:
  struct Emulator;
  void make(std::uint64_t n, Sink& sink);

  std::uint8_t index_ = 0;                     // the machine's thread only
  std::array<std::uint8_t, 256> registers_{};  // the machine's thread only

  mutable std::mutex queue_mutex_;
  std::vector<Write> queue_;  // in time order, not yet applied
  bool unheard_ = false;      // the queue overflowed: writes are dropped

  std::mutex render_mutex_;
  std::unique_ptr<Emulator> emulator_;
  std::uint64_t made_ = 0;    // samples made since reset
  bool emulator_due_ = true;  // the emulator is reset at the next render_until
  std::vector<Write> due_;    // writes taken for one render_until
};

// The port handlers, for the machine's port map (opl2_ports.cpp: the
// chip itself needs nothing of the machine, so that the page's audio thread
// can run it alone).
std::uint8_t read_388(Machine& m);
void write_388(Machine& m, std::uint8_t value);
void write_389(Machine& m, std::uint8_t value);

}  // namespace pc
