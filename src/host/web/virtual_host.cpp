#include "host/web/virtual_host.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "host/common/cp437.h"
#include "host/common/key_script.h"
#include "host/common/trace_line.h"
#include "media/wav.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace host {
namespace {

// A text file written through a large buffer: under node every flush of the
// C library's buffer is a call out to the file system.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
    return true;
  }
  void write(const std::string& text) {
    if (file_) std::fwrite(text.data(), 1, text.size(), file_);
  }
  bool close() {
    if (!file_) return true;
    const bool ok = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBufferSize);
};

// The host: hands out time up to the next key or the limit, types the keys
// when they are due, records every retrace and the sound up to it.
class VirtualHost : public pc::Host {
 public:
  explicit VirtualHost(const CaptureOptions& options) : out_(options.out), keys_(options.keys, options.limit) {}

  bool open(std::string& error) {
    const std::pair<OutputFile*, const char*> files[] = {
        {&trace_, "trace.jsonl"}, {&console_, "console.txt"}, {&frames_, "frames.txt"}};
    for (const auto& [file, name] : files) {
      if (!file->open(out_ + "/" + name)) {
        error = "cannot write " + out_ + "/" + name + ": " + std::strerror(errno);
        return false;
      }
    }
    if (!wav_.open(out_ + "/audio.wav", pc::Opl2::kRate, 1)) {
      error = "cannot write " + out_ + "/audio.wav";
      return false;
    }
    return true;
  }

  void attach(pc::Machine& m) { machine_ = &m; }

  // Renders the sound up to time end, closes the files and writes sound.txt.
  bool finish(pc::MachineTime end, std::string& error) {
    render_until(end);
    bool ok = wav_.close();
    ok = trace_.close() && ok;
    ok = console_.close() && ok;
    ok = frames_.close() && ok;
    if (ok) ok = write_sound_summary();
    if (!ok) error = "cannot write the output files into " + out_;
    return ok;
  }

  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    return keys_.wait_until(now, target);
  }

  void poll_input(pc::Machine& m) override { keys_.poll_input(m); }

  void present(const pc::DisplayState& d) override {
    const pc::MachineTime t = machine_ ? machine_->now : pc::retrace_start(frame_);
    render_until(t);
    trace_.write(trace_line(frame_, t, d, machine_ && music_playing(*machine_)));
    frames_.write(std::to_string(frame_) + " " + picture_hash(d, image_) + "\n");
    ++frame_;
  }

  void console_output(std::uint8_t ch) override {
    std::string utf8;
    append_console_char(utf8, ch);
    console_.write(utf8);
  }

 private:
  void render_until(pc::MachineTime t) {
    if (!machine_) return;
    machine_->opl2.render_until(t, [this](const std::int16_t* samples, std::size_t n) { wav_.write(samples, n); });
  }

  // sound.txt: the samples after audio.wav's 44-byte header and the hash
  // of the whole file as it lies on disk.
  bool write_sound_summary() {
    std::FILE* wav = std::fopen((out_ + "/audio.wav").c_str(), "rb");
    if (!wav) return false;
    Fnv1a hash;
    std::uint64_t size = 0;
    char block[1 << 16];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, wav)) > 0;) {
      hash.add(block, n);
      size += n;
    }
    const bool read = std::ferror(wav) == 0;
    std::fclose(wav);
    if (!read) return false;
    OutputFile sound;
    if (!sound.open(out_ + "/sound.txt")) return false;
    sound.write("samples " + std::to_string(size > 44 ? (size - 44) / 2 : 0) + "\nfnv1a64 " + hash.hex() + "\n");
    return sound.close();
  }

  std::string out_;
  KeyScript keys_;
  pc::Machine* machine_ = nullptr;
  std::uint64_t frame_ = 0;  // the retrace being presented
  OutputFile trace_, console_, frames_;
  media::WavWriter wav_;
  pc::RgbImage image_;
};

}  // namespace

int run_virtual(const CaptureOptions& options, void (*entry)()) {
  auto host = std::make_unique<VirtualHost>(options);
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
