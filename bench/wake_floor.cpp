// The machine's own floor for the window host's pacing: a thread that does
// nothing but sleep on a condition variable until each retrace's due time
// (as the show's thread does) and notes how late it wakes. Run beside
// bbstro, it tells the lateness that this machine's scheduler gives any
// sleeper from the lateness that bbstro adds.
//
// usage: wake_floor SECONDS   prints "retraces N", "late_retraces N" (by
// more than 1 ms) and "worst_lateness_us N".
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  // The VGA's refresh: 25.175 MHz / (800 x 449) pixels.
  const auto period_ns = [](long long n) { return n * 800 * 449 * 1'000'000'000LL / 25'175'000; };
  const long long count = static_cast<long long>(seconds * 25'175'000.0 / (800.0 * 449.0));
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mutex);
  const auto start = std::chrono::steady_clock::now();
  long long late = 0, worst_us = 0;
  for (long long n = 1; n <= count; ++n) {
    const auto due = start + std::chrono::nanoseconds(period_ns(n));
    while (std::chrono::steady_clock::now() < due) cv.wait_until(lock, due);
    const long long us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - due).count();
    if (us > 1000) ++late;
    if (us > worst_us) worst_us = us;
  }
  std::printf("retraces %lld\nlate_retraces %lld\nworst_lateness_us %lld\n", count, late, worst_us);
  return 0;
}
