#include "host/web/virtual_host.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/common/recorder.h"
#include "platform/machine.h"

namespace host {

namespace {

// The recording, and every FM write with its machine time for a file of
// triples (machine time ns, register, value) as float64, little-endian: the
// writes the page hands its audio thread (tests/web/fm_worklet_golden_test.sh).
class WriteLoggingHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) override {
    writes_.insert(writes_.end(), {static_cast<double>(t), static_cast<double>(reg), static_cast<double>(value)});
  }
  bool save(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(writes_.data(), sizeof(double), writes_.size(), file) == writes_.size();
    return std::fclose(file) == 0 && ok;
  }

 private:
  std::vector<double> writes_;
};

}  // namespace

int run_virtual(const CaptureOptions& options, void (*entry)(), const std::string& fm_writes) {
  // The recording with its hashes: no pictures to compare but these.
  auto host = std::make_unique<WriteLoggingHost>(options, true);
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
  if (!fm_writes.empty() && !host->save(fm_writes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", kVirtualHostProgram.name, fm_writes.c_str());
    return kOutputFailureStatus;
  }
  return code;
}

}  // namespace host
