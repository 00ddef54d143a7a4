// bbstro-core: the web build of the show, run under node on virtual time and
// recorded as bbstro-capture records it (host/web/virtual_host.h):
//
//   node bbstro-core.js --out DIR [--key T[:NAME]]... [--seconds S]
//
// DIR is made if it is missing. The show's temporary module file goes into
// the current folder, as with bbstro-capture. The exit status is the show's
// (0, a run-time error number, 255 after a Ctrl-Break), 124 when --seconds
// ran out first, 2 for a usage error, 1 when a file could not be written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/web/virtual_host.h"
#include "show/show.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParsedOptions parsed = host::parse_capture_options(args, host::kVirtualHostProgram);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return host::kUsageStatus;
  }
  if (parsed.help) {
    std::printf("%s\n", host::capture_usage(host::kVirtualHostProgram).c_str());
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(parsed.options.out, ec);
  if (ec || !std::filesystem::is_directory(parsed.options.out)) {
    std::fprintf(stderr, "%s: cannot make the folder %s\n", host::kVirtualHostProgram.name,
                 parsed.options.out.c_str());
    return host::kUsageStatus;
  }
  return host::run_virtual(parsed.options, bbstro_main);
}
