// The graphics show's per-frame work and its fades, measured on the
// emulated machine without the waits: a frame pass must stay well inside
// one refresh and allocate nothing.
#include <benchmark/benchmark.h>

#include "assets/assets.h"
#include "gfx/dot_animation.h"
#include "gfx/dot_text.h"
#include "gfx/frame_buffer.h"
#include "gfx/graphics_show.h"
#include "gfx/palette.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "alloc_counter.h"

namespace {

// A machine in mode 13h with the picture's palette, the show at its start.
struct ShowMachine {
  pc::NullHost host;
  pc::Machine machine{host};
  pc::MachineScope scope{machine};
  ShowMachine() {
    FrameBuffer = &FrameBlock[0];
    pc::bios_set_video_mode(0x13);
    DotField = DotFieldState{};
    FlashEnabled = 0;
    Dissolving = 0;
    DissolveTicks = 0;
    FadeEntryCount = 255;
    read_palette(FadePalette);
  }
};

void report_allocations(benchmark::State& state, long before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(allocation_count() - before) / static_cast<double>(state.iterations()));
}

// The show's own sequence of frames: rising lines, bolts, dissolves, new
// lines, one pass per iteration.
void BM_FramePass(benchmark::State& state) {
  ShowMachine show;
  const long before = allocation_count();
  for (auto _ : state) {
    compose_frame();
    benchmark::DoNotOptimize(FrameBuffer[0]);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_FramePass);

// The dearest pass: a line of 513 dots dissolving (1,026 random draws).
void BM_FramePassDissolving513Dots(benchmark::State& state) {
  ShowMachine show;
  DotField.LastDot = DotCapacity - 1;
  for (unsigned i = 0; i < DotCapacity; ++i) {
    DotField.Active[i] = 1;
    DotField.Pos[i] = {static_cast<std::int16_t>(30 + (i % 64) * 4), static_cast<std::int16_t>(120 + i / 64 * 3)};
  }
  const long before = allocation_count();
  for (auto _ : state) {
    DotField.Pos[TriggerDot].Y = 117;  // lifted to 115: the dissolve is armed again
    FlashEnabled = 1;
    compose_frame();
    benchmark::DoNotOptimize(FrameBuffer[0]);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_FramePassDissolving513Dots);

// The colours of a whole fade in, 32 steps, each sent to DAC entries 1 to
// 255 through the ports; the delays and retrace waits left out.
void BM_FadeStepSequence(benchmark::State& state) {
  ShowMachine show;
  Palette work{};
  const long before = allocation_count();
  for (auto _ : state) {
    for (unsigned f = 1; f <= 32; ++f) {
      scale_palette(FadePalette, static_cast<std::uint8_t>(f), work);
      set_fade_entries(work);
    }
    benchmark::DoNotOptimize(work.rgb[3]);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_FadeStepSequence);

}  // namespace

BENCHMARK_MAIN();
