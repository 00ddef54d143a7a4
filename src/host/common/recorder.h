// The recording of a run on virtual time, written and read in one place:
// bbstro-capture and the web build's node host write it through Recorder,
// and whatever compares runs (the golden captures, the node core's check)
// reads it through read_recording.
//
//   DIR/trace.jsonl   one line a retrace (host/common/trace_line.h)
//   DIR/console.txt   every console character, decoded to UTF-8
//   DIR/audio.wav     the FM chip's sound, 16-bit mono PCM at 49,716 Hz
// and, when the recording is asked for its hashes:
//   DIR/frames.txt    one line a retrace: its number and the hash of its
//                     picture (picture_hash)
//   DIR/sound.txt     "samples N" and "fnv1a64 H": audio.wav's samples and
//                     the FNV-1a hash of the whole file
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/common/capture_options.h"
#include "host/common/key_script.h"
#include "media/wav.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/machine_time.h"

namespace pc {
struct Machine;
}

namespace host {

// A file written through a large buffer: under node every flush of the C
// library's buffer is a call out to the file system.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open(const std::string& path);
  void write(const std::string& text);
  // False when a write or the close failed.
  bool close();

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBufferSize);
};

class Recorder {
 public:
  // Opens the files in folder (which must exist); frames.txt and sound.txt
  // too when hashes. On failure, error says which file and why.
  bool open(const std::string& folder, bool hashes, std::string& error);

  // Retrace `frame`, which starts at machine time t.
  void retrace(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& display, bool music);
  void console(std::uint8_t ch);
  // The FM chip's sound of machine, up to machine time t.
  void sound_until(pc::Machine& machine, pc::MachineTime t);

  // Closes the files (and writes sound.txt when hashes); false, with a
  // message in error, when one could not be written.
  bool finish(std::string& error);

 private:
  std::string folder_;
  bool hashes_ = false;
  OutputFile trace_, console_, frames_;
  media::WavWriter wav_;
  pc::RgbImage image_;  // the picture being hashed, reused
};

// The host on virtual time that records: it hands out time up to the next
// key or the limit, types the keys when they are due (KeyScript), and
// records every retrace with the sound up to it and the console text. A
// host that records more of a retrace (pictures, a video) adds it in
// retraced.
class RecordingHost : public pc::Host {
 public:
  RecordingHost(const CaptureOptions& options, bool hashes)
      : out_(options.out), hashes_(hashes), keys_(options.keys, options.limit) {}

  bool open(std::string& error) { return recorder_.open(out_, hashes_, error); }
  void attach(pc::Machine& m) { machine_ = &m; }
  // Renders the sound up to time end and closes the files; false, with the
  // first failure of the run in error, when one could not be written.
  bool finish(pc::MachineTime end, std::string& error);

  pc::MachineTime wait_until(pc::MachineTime now, pc::MachineTime target) override {
    return keys_.wait_until(now, target);
  }
  void poll_input(pc::Machine& m) override { keys_.poll_input(m); }
  void present(const pc::DisplayState& d) final;
  void console_output(std::uint8_t ch) override { recorder_.console(ch); }

 protected:
  // Called after retrace `frame` (at machine time t) is recorded.
  virtual void retraced(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& d);
  // A file could not be written: the machine stops with
  // kOutputFailureStatus and finish reports the first such message.
  void fail(const std::string& message);
  bool failed() const { return failed_; }

 private:
  std::string out_;
  bool hashes_;
  KeyScript keys_;
  Recorder recorder_;
  pc::Machine* machine_ = nullptr;
  std::uint64_t frame_ = 0;  // the retrace being presented
  bool failed_ = false;
  std::string failure_;
};

// --- The reading side ---

// A recording's files as text, those a comparison looks at; a file that is
// missing reads as empty.
struct Recording {
  std::string trace, console, frames, sound;
};
Recording read_recording(const std::string& folder);

// A whole file's bytes; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

// sound.txt's text for the bytes of a WAV file (its 44-byte header and the
// samples after it).
std::string sound_summary(const std::string& wav);

// The first line where two texts differ, described for a failure message
// ("WHAT first differs at line N:" with the expected and actual lines);
// empty when they are equal.
std::string first_difference(const std::string& expected, const std::string& actual, const std::string& what);

}  // namespace host
