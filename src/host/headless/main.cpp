// bbstro-capture: the show recorded headless on virtual time.
//
// SIGINT and SIGTERM end the show as a closed window does: the machine stops
// at its next wait, the exit procedures run (music stopped, temporary file
// erased), the output files are finished, and the status is 130 or 143.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

void stop_on_signal(int signal) { pc::request_stop_of_all_machines(128 + signal); }

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = stop_on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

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
  catch_stop_signals();
  return host::run_capture(parsed.options, bbstro_main);
}
