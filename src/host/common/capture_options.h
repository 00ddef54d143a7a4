// The command line of the hosts that run the show on virtual time
// (bbstro-capture, and the web build's node host): the keys typed at machine
// times, the time limit, what to record, and the exit statuses of the
// recorder itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/machine_time.h"

namespace host {

// A key typed at a machine time.
struct TimedKey {
  pc::MachineTime at = 0;
  std::uint8_t ch = 0;      // character code, 0 for an extended key
  std::uint8_t scan = 0;    // scan code
  bool ctrl_break = false;  // Ctrl+Break instead of a key
};

struct FrameRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

struct CaptureOptions {
  std::string out;                                    // the output folder
  std::vector<TimedKey> keys;                         // in time order (stable for equal times)
  pc::MachineTime limit = 600 * pc::kNanosPerSecond;  // --seconds
  std::vector<FrameRange> frames;                     // --frames
  std::uint64_t every = 0;                            // --every (0: not given)
  std::string video;                                  // --video FILE (empty: no video)
  // Not an option of the program: the folder the show's DOS files live in
  // (its temporary module file). Empty for the current directory.
  std::string dos_directory;
  // Not an option of the program either: also write frames.txt and
  // sound.txt, the hashes of every picture and of the sound
  // (host/common/recorder.h), as the node host does; the golden captures
  // compare them.
  bool hashes = false;
  // Nor this: called with every retrace's number and display, after it is
  // recorded (a test that looks at the pictures themselves).
  std::function<void(std::uint64_t frame, const pc::DisplayState& display)> frame_observer;
};

// The exit status for a usage error, and for a stop at the time limit.
constexpr int kUsageStatus = 2;
constexpr int kTimeLimitStatus = 124;
// The status when an output file cannot be written.
constexpr int kOutputFailureStatus = 1;

struct ParsedOptions {
  bool ok = false;
  bool help = false;  // --help: print the usage, status 0
  std::string error;  // one line, when not ok
  CaptureOptions options;
};

// The program whose command line is parsed: its name in messages, and
// whether it writes pictures (--frames, --every, --video). The web build's
// node host writes no pictures, so those options are unknown to it.
struct CaptureProgram {
  const char* name;
  bool pictures;
};
inline constexpr CaptureProgram kCaptureProgram{"bbstro-capture", true};

// Parses the arguments after the program name.
ParsedOptions parse_capture_options(const std::vector<std::string>& args,
                                    const CaptureProgram& program = kCaptureProgram);

// The one-line usage.
std::string capture_usage(const CaptureProgram& program = kCaptureProgram);

// What --help prints: the usage, a line for each option the program takes,
// and the exit statuses.
std::string capture_help(const CaptureProgram& program = kCaptureProgram);

// Parses a --key NAME (space, enter, esc, a letter or digit, up, down, left,
// right, f1 to f12, ctrl-break) into the key it types; false for a name it
// does not know.
bool parse_key_name(const std::string& name, TimedKey& key);

}  // namespace host
