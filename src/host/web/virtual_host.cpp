#include "host/web/virtual_host.h"

#include <cstdio>
#include <memory>
#include <string>

#include "host/common/recorder.h"
#include "platform/machine.h"

namespace host {

int run_virtual(const CaptureOptions& options, void (*entry)()) {
  // The recording with its hashes: no pictures to compare but these.
  auto host = std::make_unique<RecordingHost>(options, true);
  std::string error;
  if (!host->open(error)) {
    std::fprintf(stderr, "%s: %s\n", kVirtualHostProgram.name, error.c_str());
    return kOutputFailureStatus;
  }
  auto machine = std::make_unique<pc::Machine>(*host);
  if (!options.dos_directory.empty()) machine->dos.directory = options.dos_directory;
  host->attach(*machine);
  const int code = pc::run_program(*machine, entry);
  if (!host->finish(machine->now, error)) {
    std::fprintf(stderr, "%s: %s\n", kVirtualHostProgram.name, error.c_str());
    return kOutputFailureStatus;
  }
  return code;
}

}  // namespace host
