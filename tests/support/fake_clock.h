// A clock for tests of the window host that moves only when told, so that
// the host's pacing runs without sleeping and every reading is known.
//
// A sleep either passes at once, the clock jumping to its deadline (the
// default), or, with hold_sleepers(true), blocks until the test moves the
// clock past the deadline or the host is woken (a key, a stop): for tests
// of what happens while the host sleeps, with wait_for_sleeper to know that
// it does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/sdl/clock.h"

class FakeClock : public host::Clock {
 public:
  // An arbitrary first reading: nothing may take the clock's zero for
  // machine time 0.
  static constexpr std::int64_t kStart = 7'000'000'000'000;

  std::int64_t now_ns() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
  }

  // Moves the clock on by ns (a stall, the time between two audio
  // callbacks), waking a held sleeper.
  void advance(std::int64_t ns) {
    std::mutex* sleeper_mutex;
    std::condition_variable* sleeper;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      now_ += ns;
      sleeper_mutex = sleeper_mutex_;
      sleeper = sleeper_;
    }
    if (sleeper) {
      std::lock_guard<std::mutex> guard(*sleeper_mutex);
      sleeper->notify_all();
    }
  }

  void hold_sleepers(bool hold) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_ = hold;
  }

  // Blocks until a held sleeper sleeps.
  void wait_for_sleeper() {
    std::unique_lock<std::mutex> lock(mutex_);
    asleep_.wait(lock, [&] { return sleeper_ != nullptr; });
  }

  // Every deadline slept to, in order.
  std::vector<std::int64_t> sleeps() {
    std::lock_guard<std::mutex> guard(mutex_);
    return sleeps_;
  }

  void sleep_until(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                   std::int64_t deadline) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      sleeps_.push_back(deadline);
      if (!hold_) {
        if (now_ < deadline) now_ = deadline;
        return;
      }
      if (now_ >= deadline) return;
      sleeper_mutex_ = lock.mutex();
      sleeper_ = &woken;
    }
    asleep_.notify_all();
    // The caller's lock is held from here until the wait lets it go, so a
    // wake-up sent after wait_for_sleeper returned cannot be missed.
    woken.wait(lock);
    std::lock_guard<std::mutex> guard(mutex_);
    sleeper_mutex_ = nullptr;
    sleeper_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::condition_variable asleep_;
  std::int64_t now_ = kStart;
  bool hold_ = false;
  std::vector<std::int64_t> sleeps_;
  std::mutex* sleeper_mutex_ = nullptr;
  std::condition_variable* sleeper_ = nullptr;
};
