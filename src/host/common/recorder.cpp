/*
 * Writes a run's trace, console text and sound to files as the machine advances, and reads such
 * recordings back for comparison. At each retrace the host first renders the sound up to that
 * moment, then adds the trace line and, with hashes on, the picture's hash, and last calls a hook
 * where a subclass can add its own output. Finishing renders the remaining sound, closes the files
 * and derives the sound summary from the closed WAV file. A failure reported during the run takes
 * precedence over one found while closing.
 */
#include "host/common/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "host/common/cp437.h"
#include "host/common/trace_line.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace host {

bool OutputFile::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  // The stream uses buffer_ until it is closed, so the destructor closes the file before the
  // buffer is freed. setvbuf has to come before any other operation on the stream.
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  return true;
}

void OutputFile::write(const std::string& text) {
  if (file_) std::fwrite(text.data(), 1, text.size(), file_);
}

bool OutputFile::close() {
  // A file that was never opened counts as closed well, which lets Recorder::finish close frames_
  // even when hashes are off.
  if (!file_) return true;
  // The error flag is read first because fclose ends the stream. fclose itself writes out what is
  // still buffered and can fail too, so both results count.
  const bool ok = std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

bool Recorder::open(const std::string& folder, bool hashes, std::string& error) {
  folder_ = folder;
  hashes_ = hashes;
  std::vector<std::pair<OutputFile*, const char*>> files = {{&trace_, "trace.jsonl"}, {&console_, "console.txt"}};
  if (hashes) files.emplace_back(&frames_, "frames.txt");
  for (const auto& [file, name] : files) {
    if (!file->open(folder + "/" + name)) {
      error = "cannot write " + folder + "/" + name + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!wav_.open(folder + "/audio.wav", pc::Opl2::kRate, 1)) {
    error = "cannot write " + folder + "/audio.wav";
    return false;
  }
  return true;
}

void Recorder::retrace(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& display, bool music) {
  trace_.write(trace_line(frame, t, display, music));
  if (hashes_) frames_.write(std::to_string(frame) + " " + picture_hash(display, image_) + "\n");
}

void Recorder::console(std::uint8_t ch) {
  std::string utf8;
  append_console_char(utf8, ch);
  console_.write(utf8);
}

void Recorder::sound_until(pc::Machine& machine, pc::MachineTime t) {
  machine.opl2.render_until(t, [this](const std::int16_t* samples, std::size_t n) { wav_.write(samples, n); });
}

bool Recorder::finish(std::string& error) {
  bool ok = wav_.close();
  // close() stands to the left of && so that it runs even after an earlier file has failed.
  ok = trace_.close() && ok;
  ok = console_.close() && ok;
  ok = frames_.close() && ok;
  if (ok && hashes_) {
    // sound.txt from audio.wav as it lies on disk.
    OutputFile sound;
    ok = sound.open(folder_ + "/sound.txt");
    if (ok) {
      sound.write(sound_summary(read_whole_file(folder_ + "/audio.wav")));
      ok = sound.close();
    }
  }
  if (!ok) error = "cannot write the output files into " + folder_;
  return ok;
}

bool RecordingHost::finish(pc::MachineTime end, std::string& error) {
  if (machine_) recorder_.sound_until(*machine_, end);
  std::string closing;
  const bool closed = recorder_.finish(closing);
  if (failed_) {
    error = failure_;
    return false;
  }
  if (!closed) error = closing;
  return closed;
}

void RecordingHost::present(const pc::DisplayState& d) {
  // With no machine attached the time comes from the frame number alone, and no sound is rendered.
  const pc::MachineTime t = machine_ ? machine_->now : pc::retrace_start(frame_);
  if (machine_) recorder_.sound_until(*machine_, t);
  recorder_.retrace(frame_, t, d, machine_ && music_playing(*machine_));
  retraced(frame_, t, d);
  ++frame_;
}

void RecordingHost::retraced(std::uint64_t, pc::MachineTime, const pc::DisplayState&) {}

void RecordingHost::fail(const std::string& message) {
  // Later messages are dropped, so finish reports the first one and the stop is requested once.
  if (failed_) return;
  failed_ = true;
  failure_ = message;
  if (machine_) machine_->request_stop(kOutputFailureStatus);
}

Recording read_recording(const std::string& folder) {
  Recording r;
  r.trace = read_whole_file(folder + "/trace.jsonl");
  r.console = read_whole_file(folder + "/console.txt");
  r.frames = read_whole_file(folder + "/frames.txt");
  r.sound = read_whole_file(folder + "/sound.txt");
  return r;
}

std::string read_whole_file(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
  std::fclose(file);
  return bytes;
}

std::string sound_summary(const std::string& wav) {
  Fnv1a hash;
  hash.add(wav.data(), wav.size());
  // Two bytes a sample after the 44-byte header: 1,044 bytes give 500 samples. The test keeps the
  // unsigned subtraction from wrapping on a shorter or empty file.
  const std::size_t samples = wav.size() > 44 ? (wav.size() - 44) / 2 : 0;
  return "samples " + std::to_string(samples) + "\nfnv1a64 " + hash.hex() + "\n";
}

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string first_difference(const std::string& expected, const std::string& actual, const std::string& what) {
  if (expected == actual) return "";
  const auto e = lines_of(expected), a = lines_of(actual);
  // Runs to the end of the longer text, so that surplus lines show up against "(no line)".
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string el = i < e.size() ? e[i] : "(no line)";
    const std::string al = i < a.size() ? a[i] : "(no line)";
    if (el != al) {
      return what + " first differs at line " + std::to_string(i + 1) + ":\n  expected " + el + "\n  actual   " + al;
    }
  }
  // getline drops the newline, so texts that differ only in a final one split into equal lines and
  // end up here.
  return what + " differs (line ends)";
}

}  // namespace host
