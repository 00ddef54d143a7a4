// Renders an HSC module through AdPlug's HSC player on its Nuked OPL
// emulator (CNemuopl) at the OPL2's own rate, 49,716 Hz, and writes the
// emulator's output as it comes: 16-bit little-endian stereo PCM, left first.
// The same source is built against Debian's libadplug and against the web
// build of the player (scripts/build-web.sh), so that the two outputs can be
// compared byte for byte (tests/web/adplug_web_test.sh).
//
//   hsc_render MODULE.hsc SECONDS OUT.pcm
//
// The module is read from the file by AdPlug's own loader (CProvider_Filesystem
// over libbinio's binifstream). Prints the number of samples and the time the
// rendering took, without start-up, on standard output.
#include <adplug/fprovide.h>
#include <adplug/hsc.h>
#include <adplug/nemuopl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 49716;

int fail(const std::string& message) {
  std::fprintf(stderr, "hsc_render: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: hsc_render MODULE.hsc SECONDS OUT.pcm");
  char* end = nullptr;
  const double seconds = std::strtod(argv[2], &end);
  if (end == argv[2] || *end != '\0' || !(seconds > 0) || seconds > 3600)
    return fail("bad length of time: " + std::string(argv[2]));

  const auto start = std::chrono::steady_clock::now();
  CNemuopl opl(kRate);
  ChscPlayer player(&opl);
  if (!player.load(argv[1], CProvider_Filesystem()))
    return fail("AdPlug's HSC player cannot load " + std::string(argv[1]));
  player.rewind(0);

  // The player ticks at its refresh rate (18.2 Hz for HSC); between ticks the
  // emulator makes the samples up to the next one. A song that ends plays on
  // from its loop, as a player on a loop would.
  const auto total = static_cast<std::size_t>(seconds * kRate);
  std::vector<std::int16_t> pcm;
  pcm.reserve(total * 2);
  std::vector<short> chunk;
  double until_tick = 0;
  std::size_t made = 0;
  while (made < total) {
    if (until_tick <= 0) {
      player.update();
      until_tick += kRate / player.getrefresh();
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(until_tick) + 1, total - made);
    chunk.assign(n * 2, 0);
    opl.update(chunk.data(), static_cast<int>(n));
    pcm.insert(pcm.end(), chunk.begin(), chunk.end());
    made += n;
    until_tick -= static_cast<double>(n);
  }
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) return fail("cannot write " + std::string(argv[3]));
  // Little-endian on both targets (x86-64 and wasm32), so the bytes are the
  // samples as they are in memory.
  const bool written = std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), out) == pcm.size();
  if (std::fclose(out) != 0 || !written) return fail("cannot write " + std::string(argv[3]));
  std::printf("%zu samples (stereo) in %.1f ms\n", made, took);
  return 0;
}
