// bbstro-capture: the show recorded headless on virtual time.
//
// SIGINT and SIGTERM end the show as a closed window does: the machine stops
// at its next wait, the exit procedures run (music stopped, temporary file
// erased), the output files are finished (the video too), and the status is
// 130 or 143. The signals are blocked in every thread and taken by one of
// their own; ffmpeg inherits them blocked, so a Ctrl+C on the terminal, which
// goes to the whole process group, stops the capture without cutting the
// encoder off in the middle of the video.
#include <cstdio>
#include <string>
#include <vector>

#include "host/common/stop_signals.h"
#include "host/headless/capture.h"
#include "platform/machine.h"
#include "show/show.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::ParsedOptions parsed = host::parse_capture_options(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return host::kUsageStatus;
  }
  if (parsed.help) {
    std::fputs(host::capture_help().c_str(), stdout);
    return 0;
  }
  host::take_stop_signals([](int status) { pc::request_stop_of_all_machines(status); });
  return host::run_capture(parsed.options, bbstro_main);
}
