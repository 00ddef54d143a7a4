// bbstro-capture: the show recorded headless on virtual time.
#include <cstdio>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "show/show.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParsedOptions parsed = host::parse_capture_options(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return host::kUsageStatus;
  }
  if (parsed.help) {
    std::printf("%s\n", host::capture_usage().c_str());
    return 0;
  }
  return host::run_capture(parsed.options, bbstro_main);
}
