// bbstro-capture: the show on a virtual clock, recorded to files. The clock
// jumps straight to the next event (a retrace, a timer tick, a typed key, the
// time limit), so a run takes a fraction of the show's length and every run
// with the same options writes the same bytes.
//
//   DIR/trace.jsonl        one line a retrace: frame, time, mode, preset row scan, music
//   DIR/frames/NNNNNN.png  the display at the start of the retraces asked for
//   DIR/audio.wav          the FM chip's sound, 16-bit mono PCM at 49,716 Hz
//   DIR/console.txt        every console character, decoded to UTF-8
//   FILE (--video)         the show, picture and sound, encoded by ffmpeg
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
  std::uint8_t ch = 0;       // character code, 0 for an extended key
  std::uint8_t scan = 0;     // scan code
  bool ctrl_break = false;   // Ctrl+Break instead of a key
};

struct FrameRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

struct CaptureOptions {
  std::string out;                         // the output folder
  std::vector<TimedKey> keys;              // in time order (stable for equal times)
  pc::MachineTime limit = 600 * pc::kNanosPerSecond;  // --seconds
  std::vector<FrameRange> frames;          // --frames
  std::uint64_t every = 0;                 // --every (0: not given)
  std::string video;                       // --video FILE (empty: no video)
  // Not an option of the program: the folder the show's DOS files live in
  // (its temporary module file). Empty for the current directory.
  std::string dos_directory;
  // Not an option of the program either: called with every retrace's number
  // and display, after its trace line is written (the golden-capture tests
  // hash every frame through it).
  std::function<void(std::uint64_t frame, const pc::DisplayState& display)> frame_observer;
};

// The exit status for a usage error, and for a stop at the time limit.
constexpr int kUsageStatus = 2;
constexpr int kTimeLimitStatus = 124;
// The status when an output file cannot be written.
constexpr int kOutputFailureStatus = 1;

struct ParsedOptions {
  bool ok = false;
  bool help = false;    // --help: print the usage, status 0
  std::string error;    // one line, when not ok
  CaptureOptions options;
};

// Parses the arguments after the program name.
ParsedOptions parse_capture_options(const std::vector<std::string>& args);

// The one-line usage.
std::string capture_usage();

// Parses a --key NAME (space, enter, esc, a letter or digit, up, down, left,
// right, f1 to f12, ctrl-break) into the key it types; false for a name it
// does not know.
bool parse_key_name(const std::string& name, TimedKey& key);

// Runs a program (the show by default) on the virtual clock and records it
// into options.out. Returns the program's exit code, kTimeLimitStatus when the
// limit stopped it, kUsageStatus when the output folder cannot be made,
// kOutputFailureStatus when a file could not be written. Messages go to
// stderr, one line each.
int run_capture(const CaptureOptions& options, void (*entry)());

}  // namespace host
