// The golden captures' files and how they are compared: the key scripts
// (tests/golden/scripts.txt), a capture's five files (the recording's
// reading side, host/common/recorder.h, with the exit status), where two
// captures differ, and the pictures of the first differing frames. Used
// by the golden test and by golden_compare, which compares the show's core
// under node (tests/web/core_golden_test.sh) with the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/recorder.h"
#include "platform/display.h"

namespace golden {

// A key script: bbstro-capture's --key arguments and its time limit.
struct Script {
  std::string name;               // tests/golden/<name>/ keeps its files
  double seconds = 0;             // --seconds
  std::vector<std::string> keys;  // T[:NAME], as on the command line
};

// The key scripts of a scripts.txt text: one a line, "NAME SECONDS KEY...";
// empty lines and lines starting with '#' are left out. NAME is lower-case
// letters (it names a folder), SECONDS a number above 0. Throws
// std::invalid_argument naming the line when a line is not a script or a
// name comes twice.
std::vector<Script> parse_scripts(std::string_view text);

// The same, read from a file (throws std::invalid_argument when it cannot be
// read).
std::vector<Script> read_scripts(const std::filesystem::path& file);

// A capture's files, as tests/golden/<script>/ keeps them: the run's
// recording (host/common/recorder.h: trace.jsonl, console.txt, frames.txt,
// sound.txt) and status.txt, the exit status.
struct Capture : host::Recording {
  std::string status;
};

// A missing file reads as empty (host::read_recording).
Capture read_capture(const std::filesystem::path& folder);

// Writes the five files into folder (made if need be); false when one
// cannot be written.
bool write_capture(const std::filesystem::path& folder, const Capture& capture);

// Each file's first difference, the exit status first, one after the other;
// empty when the captures are equal.
std::string differences(const Capture& expected, const Capture& actual);

// A frame whose frames.txt line differs from the expected one, with the
// frames of the run that show its two pictures: the actual one is the
// frame itself, the expected one the first frame of the run with the
// expected hash, wherever it falls (a show that runs a few retraces late or
// early shows every expected picture, only elsewhere).
struct DifferingFrame {
  std::size_t line = 0;                          // 1-based line of frames.txt
  std::string expected_line, actual_line;        // "(no line)" when a file has none
  std::string expected_hash;                     // empty when the expected file has no such line
  std::optional<std::uint64_t> actual_frame;     // empty when the run had no such frame
  std::optional<std::uint64_t> expected_frame;   // the run's frame with the expected picture, if any
  std::optional<std::uint64_t> expected_number;  // the frame number the expected line gives
};

// The first `most` lines where two frames.txt texts differ.
std::vector<DifferingFrame> differing_frames(const std::string& expected_frames, const std::string& actual_frames,
                                             std::size_t most = 3);

// Expected and actual side by side in one PNG, expected on the left, a gap
// of kGap grey pixels between them; a missing half is grey at the other's
// size, a smaller picture's bottom grey. False (with a message in error)
// when the file cannot be written or both halves are missing.
inline constexpr int kGap = 8;
inline constexpr std::uint8_t kGrey = 0x50;
bool write_side_by_side(const std::string& path, const pc::RgbImage* expected, const pc::RgbImage* actual,
                        std::string* error = nullptr);

}  // namespace golden
