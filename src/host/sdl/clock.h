// The clock that the window host paces the machine by: a reading in
// nanoseconds that never goes back, and a sleep until a reading that input
// can cut short. bbstro runs on SteadyClock; a test gives the host a clock
// of its own, so that the host's pacing runs on it without sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace host {

class Clock {
 public:
  virtual ~Clock() = default;

  // The reading now, in nanoseconds.
  virtual std::int64_t now_ns() = 0;

  // Called with `lock` held: releases it and sleeps until the reading
  // reaches `deadline` or `woken` is notified, then takes the lock again.
  // It may return sooner; the caller looks at the time and its reasons to
  // wake again, as with a condition variable.
  virtual void sleep_until(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                           std::int64_t deadline) = 0;
};

// std::chrono::steady_clock.
class SteadyClock final : public Clock {
 public:
  std::int64_t now_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleep_until(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                   std::int64_t deadline) override {
    woken.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)));
  }
};

}  // namespace host
