// What a minute of the show costs without a window: AdPlug's FM emulator
// alone on the show's own register writes (driven by hand through the
// library, its stereo folded to mono as the machine's chip does), then whole
// headless captures of the same minute (sound, trace and console text; then
// every frame as PNG too), each reported as how many times the synthesis
// alone it costs, both measured in the same process, pass by pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"
#include "show/show.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace {

constexpr pc::MachineTime kMinute = 60 * pc::kNanosPerSecond;

// A folder of its own for the show's temporary file and the captures.
const std::string& scratch() {
  static const std::string dir = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("bbstro-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

struct FmWrite {
  pc::MachineTime t;
  std::uint8_t reg, value;
};

// Runs the show on virtual time up to a limit, keeping only the FM writes.
class WriteRecorder : public pc::Host {
 public:
  explicit WriteRecorder(pc::MachineTime limit) : limit_(limit) {}
  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    return now < limit_ ? std::min(target, limit_) : target;
  }
  void poll_input(pc::Machine& m) override {
    if (m.now >= limit_) m.request_stop(0);
  }
  void present(const pc::DisplayState&) override {}
  void opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) override {
    writes.push_back(FmWrite{t, reg, value});
  }
  std::vector<FmWrite> writes;

 private:
  pc::MachineTime limit_;
};

const std::vector<FmWrite>& show_writes() {
  static const std::vector<FmWrite> writes = [] {
    WriteRecorder recorder(kMinute);
    pc::Machine machine(recorder);
    machine.dos.directory = scratch();
    pc::run_program(machine, bbstro_main);
    return recorder.writes;
  }();
  return writes;
}

// Renders the minute's sound between the writes with the library's
// emulator alone; returns the wall seconds it took.
double synthesise_minute(const std::vector<FmWrite>& writes) {
  constexpr int kChunk = 512;
  Bit16s stereo[2 * kChunk];
  std::int16_t mono[kChunk];
  const auto total = static_cast<std::uint64_t>(kMinute / pc::kNanosPerSecond) * pc::Opl2::kRate;
  const auto start = std::chrono::steady_clock::now();
  auto chip = std::make_unique<opl3_chip>();
  OPL3_Reset(chip.get(), pc::Opl2::kRate);
  std::uint64_t done = 0;
  std::int64_t sum = 0;
  auto render_to = [&](std::uint64_t sample) {
    while (done < sample) {
      const int n = static_cast<int>(std::min<std::uint64_t>(sample - done, kChunk));
      OPL3_GenerateStream(chip.get(), stereo, static_cast<Bit32u>(n));
      for (int i = 0; i < n; ++i) mono[i] = static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
      sum += mono[n - 1];
      done += static_cast<std::uint64_t>(n);
    }
  };
  for (const FmWrite& w : writes) {
    render_to(pc::Opl2::sample_at(w.t));
    OPL3_WriteRegBuffered(chip.get(), w.reg, w.value);
  }
  render_to(total);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time this thread has used, in seconds.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The minute's sound alone: the floor of every sound-making run.
void BM_SynthesisMinute(benchmark::State& state) {
  const std::vector<FmWrite>& writes = show_writes();
  double seconds = 0;
  const double cpu_start = thread_cpu_seconds();
  for (auto _ : state) seconds += synthesise_minute(writes);
  const double cpu = (thread_cpu_seconds() - cpu_start) / static_cast<double>(state.iterations());
  seconds /= static_cast<double>(state.iterations());
  // One core's share that the sound takes when it plays in real time: by
  // the wall clock, and by the processor time it used (the same on a quiet
  // machine; on a busy one the wall clock also counts the time it waited).
  state.counters["core_pct"] = 100.0 * seconds / 60.0;
  state.counters["cpu_core_pct"] = 100.0 * cpu / 60.0;
  state.counters["ns_per_sample"] = 1e9 * cpu / (60.0 * pc::Opl2::kRate);
  state.counters["writes"] = static_cast<double>(writes.size());
}
BENCHMARK(BM_SynthesisMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A whole capture of the minute; every_frame also writes each retrace's PNG.
// Each pass also synthesises the minute's sound alone, right before the
// capture, so that the ratio of the two is taken under the same load.
void capture_minute(benchmark::State& state, bool every_frame) {
  host::CaptureOptions options;
  options.out = scratch() + (every_frame ? "/frames-run" : "/sound-run");
  options.dos_directory = scratch();
  options.limit = kMinute;
  if (every_frame) options.every = 1;
  const std::vector<FmWrite>& writes = show_writes();
  double seconds = 0, synthesis = 0;
  for (auto _ : state) {
    state.PauseTiming();
    synthesis += synthesise_minute(writes);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int code = host::run_capture(options, bbstro_main);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != host::kTimeLimitStatus) {
      state.SkipWithError("the capture did not run to its time limit");
      return;
    }
  }
  state.counters["x_real_time"] = 60.0 * static_cast<double>(state.iterations()) / seconds;
  state.counters["x_synthesis"] = seconds / synthesis;
  state.counters["synthesis_s"] = synthesis / static_cast<double>(state.iterations());
}

void BM_CaptureMinuteSound(benchmark::State& state) { capture_minute(state, false); }
BENCHMARK(BM_CaptureMinuteSound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CaptureMinuteEveryFrame(benchmark::State& state) { capture_minute(state, true); }
BENCHMARK(BM_CaptureMinuteEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
  return 0;
}
