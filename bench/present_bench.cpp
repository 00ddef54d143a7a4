// The window's cost per frame: WindowDisplay::show on the show's own frames,
// handed over by swapping buffers as bbstro does
// (a second of the graphics show, of the text screen's scrolling, of the
// typed credit line), on the plain framebuffer path that bbstro takes where
// there is no GPU, through SDL's dummy video driver so no display is needed.
// At 70 frames a second, the time per frame gives the main thread's share of
// a core ("core_pct"); what SDL then sends to the X server is not counted.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/window_display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

constexpr int kFramesPerPhase = 70;  // a second of the show

// Three phases of the show: a second of the graphics show at 20 s, a second
// of the text screen after a key at 30 s, and the closing after a second
// key at 60 s (the credit line typed, under a second of frames).
struct ShowFrames {
  std::vector<pc::DisplayState> graphics, text, closing;
};

class FrameGrabber : public pc::Host {
 public:
  FrameGrabber() : frames_(std::make_unique<ShowFrames>()) {}
  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    for (pc::MachineTime key : kKeys) {
      if (key > now && key < target) return key;
    }
    return target;
  }
  void poll_input(pc::Machine& m) override {
    while (next_key_ < 2 && kKeys[next_key_] <= m.now) {
      m.type_key(' ', pc::scan::kSpace);
      ++next_key_;
    }
  }
  void present(const pc::DisplayState& d) override {
    const double t = static_cast<double>(d.frame) / pc::kRefreshHz;
    std::vector<pc::DisplayState>* phase = t >= 60.3 ? &frames_->closing
                                           : t >= 40 ? &frames_->text
                                           : t >= 20 ? &frames_->graphics
                                                     : nullptr;
    if (phase && phase->size() < kFramesPerPhase) phase->push_back(d);
  }
  void opl_write(pc::MachineTime, std::uint8_t, std::uint8_t) override {}
  std::unique_ptr<ShowFrames> take() { return std::move(frames_); }

 private:
  static constexpr pc::MachineTime kKeys[2] = {30 * pc::kNanosPerSecond, 60 * pc::kNanosPerSecond};
  std::size_t next_key_ = 0;
  std::unique_ptr<ShowFrames> frames_;
};

const ShowFrames& show_frames() {
  static const std::unique_ptr<ShowFrames> frames = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bbstro-present-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    FrameGrabber grabber;
    pc::Machine machine(grabber);
    machine.dos.directory = dir.string();
    pc::run_program(machine, bbstro_main);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return grabber.take();
  }();
  return *frames;
}

// Shows the phase's frames in turn in a window of the benchmark's size.
void present_phase(benchmark::State& state, const std::vector<pc::DisplayState>& frames) {
  if (frames.size() < kFramesPerPhase / 2) {
    state.SkipWithError("the show did not reach this phase");
    return;
  }
  host::WindowDisplay display;
  std::string error;
  if (!display.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SDL_SetWindowSize(display.window(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  display.invalidate();
  // Frames are handed over by swapping buffers, as bbstro's main loop does:
  // each frame has a buffer of its own, and the one the window hands back
  // holds the frame it showed before (or is the one just given, when the
  // window did not need it).
  std::vector<std::unique_ptr<pc::DisplayState>> buffers;
  for (const pc::DisplayState& f : frames) buffers.push_back(std::make_unique<pc::DisplayState>(f));
  std::unique_ptr<pc::DisplayState> spare = std::make_unique<pc::DisplayState>();
  std::size_t held = frames.size();  // the frame the window holds; none yet
  std::size_t i = 0;
  for (auto _ : state) {
    std::unique_ptr<pc::DisplayState> frame = std::move(buffers[i]);
    const pc::DisplayState* given = frame.get();
    display.show(frame);
    if (frame.get() == given) {
      buffers[i] = std::move(frame);
    } else {
      (held < frames.size() ? buffers[held] : spare) = std::move(frame);
      held = i;
    }
    i = (i + 1) % frames.size();
  }
  // Seconds per frame times 70.086 frames a second, as a percent.
  state.counters["core_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) / (100.0 * pc::kRefreshHz),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PresentGraphicsShow(benchmark::State& state) { present_phase(state, show_frames().graphics); }
void BM_PresentTextScreen(benchmark::State& state) { present_phase(state, show_frames().text); }
void BM_PresentCreditLine(benchmark::State& state) { present_phase(state, show_frames().closing); }

// Window sizes: the first size on a 1280x1024 desktop, and two smaller ones.
void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 960})->Args({960, 720})->Args({640, 480})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PresentGraphicsShow)->Apply(sizes);
BENCHMARK(BM_PresentTextScreen)->Apply(sizes);
BENCHMARK(BM_PresentCreditLine)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  show_frames();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
