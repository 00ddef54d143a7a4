// The FM chip alone, for the page's audio thread (web/js/fm_worklet.js): a
// WebAssembly of its own made of pc::Opl2 and AdPlug's Nuked OPL3, nothing
// else, so the write-timing rule (platform/opl2.h) is the one the show's
// own chip follows and the samples are those the show would render.
//
// Its C interface (exported, no imports):
//   bbstro_fm_reset()                  power-on: no sample made, no write queued
//   bbstro_fm_write(t, reg, value)     a write at machine time t (ns), which
//                                      falls on sample sample_at(t) + shift;
//                                      returns 1 when that sample is made
//                                      already (the write is late: it is
//                                      applied with the next sample made)
//   bbstro_fm_render(n)                makes the next n samples (at most
//                                      kMost) as floats (sample / 32768) and
//                                      returns where they are
//   bbstro_fm_shift(samples)           from now on writes fall that many
//                                      samples later (the page's audio clock
//                                      and its picture's parted)
//   bbstro_fm_made()                   samples made since reset
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/machine_time.h"
#include "platform/opl2.h"

namespace {

constexpr int kMost = 8192;

pc::Opl2& chip() {
  static pc::Opl2 opl2;
  return opl2;
}

float out[kMost];
std::int64_t made = 0;
std::int64_t shift = 0;

// The earliest machine time that falls on sample k.
pc::MachineTime time_of_sample(std::int64_t k) {
  if (k <= 0) return 0;
  return static_cast<pc::MachineTime>((static_cast<pc::WideInt>(k) * pc::kNanosPerSecond + pc::Opl2::kRate - 1) /
                                      pc::Opl2::kRate);
}

// Memory: the chip allocates its emulator once and its queues grow to the
// most writes a block of the audio thread sees, never shrinking; a bump
// over a fixed arena serves that in a few bytes of code (a general
// allocator would be a tenth of the module). Freed blocks are not reused:
// the arena holds every queue size up to its peak twice over.
alignas(16) unsigned char arena[1 << 18];
std::size_t arena_used = 0;

}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  const std::size_t at = (arena_used + 15) & ~std::size_t{15};
  if (n > sizeof arena - at) __builtin_trap();
  arena_used = at + n;
  return arena + at;
}
void free(void*) {}
int posix_memalign(void** where, std::size_t align, std::size_t n) {
  arena_used = (arena_used + align - 1) & ~(align - 1);
  *where = malloc(n);
  return 0;
}
}
void* operator new(std::size_t n) { return malloc(n); }
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}

extern "C" {

__attribute__((used, visibility("default"))) void bbstro_fm_reset() {
  chip().reset();
  made = 0;
  shift = 0;
}

__attribute__((used, visibility("default"))) int bbstro_fm_write(double t, int reg, int value) {
  const std::int64_t sample = static_cast<std::int64_t>(pc::Opl2::sample_at(static_cast<pc::MachineTime>(t))) + shift;
  chip().write(time_of_sample(sample), static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value));
  return sample < made ? 1 : 0;
}

__attribute__((used, visibility("default"))) float* bbstro_fm_render(int n) {
  if (n > kMost) n = kMost;
  int at = 0;
  chip().render_until(time_of_sample(made + (n > 0 ? n : 0)), [&](const std::int16_t* samples, std::size_t k) {
    for (std::size_t i = 0; i < k && at < kMost; ++i) out[at++] = static_cast<float>(samples[i]) / 32768.0f;
  });
  made += at;
  return out;
}

__attribute__((used, visibility("default"))) void bbstro_fm_shift(double samples) {
  shift = static_cast<std::int64_t>(samples);
}

__attribute__((used, visibility("default"))) double bbstro_fm_made() { return static_cast<double>(made); }
}
