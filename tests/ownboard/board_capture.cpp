// board_capture OUT [bbstro-capture's options...]: the show recorded as
// bbstro-capture records it, with the hashes of every picture and of the
// sound too (frames.txt, sound.txt, as the node host and the golden captures
// write them) and the exit status in OUT/status.txt. Built in a board's tree,
// it records that board's show, for a comparison with the web core's run of
// the same board's bundle.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "show/show.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: board_capture OUT [OPTION...]\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::vector<std::string> args{"--out", out.string()};
  args.insert(args.end(), argv + 2, argv + argc);
  host::ParsedOptions parsed = host::parse_capture_options(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "board_capture: %s\n", parsed.error.c_str());
    return 2;
  }
  parsed.options.hashes = true;
  parsed.options.dos_directory = (out / "dos").string();
  std::filesystem::create_directories(out / "dos");
  const int status = host::run_capture(parsed.options, bbstro_main);
  std::ofstream(out / "status.txt") << status << "\n";
  return 0;
}
