// Golden captures: the whole show through the capture host for a few fixed
// key scripts, compared file by file with what tests/golden keeps for each:
//
//   trace.jsonl   the capture's trace, as bbstro-capture writes it
//   console.txt   the console text, as bbstro-capture writes it
//   frames.txt    one line a retrace: its number and a hash of its picture
//                 (the pixels bbstro-capture would write for it)
//   sound.txt     the length of audio.wav's samples and a hash of the file
//   status.txt    the program's exit status
//
// On a mismatch the actual files are written to <script>.actual/ beside the
// expected folder, and the failure names the first frame, trace line or
// sample that differs. After a deliberate change,
//
//   BBSTRO_BLESS_GOLDEN=1 ctest --test-dir build -R GoldenCapture
//
// writes the expected files anew (look at the diff before committing it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/recorder.h"
#include "host/headless/capture.h"
#include "platform/keyboard.h"
#include "show/show.h"

namespace {

namespace fs = std::filesystem;

// A key script: bbstro-capture's --key arguments.
struct Script {
  const char* name;
  std::vector<const char*> keys;  // T[:NAME], as on the command line
  double seconds;
};

// A key in each phase of the show; each run but the broken one goes to the
// normal end.
const Script kScripts[] = {
    // A key during the chatter (thrown away when the music starts), then the
    // two keys that end the graphics show and the text screen.
    {"chatter", {"0.05:x", "8:space", "13:f1"}, 60},
    // Ctrl+Break during the chatter ends the program with 255.
    {"break", {"0.05:ctrl-break"}, 60},
    // A long graphics show, its lines and flashes, the README's run.
    {"graphics", {"20", "40"}, 80},
    // The text screen scrolled up and back down before an extended key ends it.
    {"text", {"3:enter", "25:up"}, 60},
    // A key typed while the credit line types itself (left in the buffer).
    {"closing", {"6", "11.5", "11.7:esc"}, 60},
};

void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A run's recording (host/common/recorder.h) and its exit status.
struct Capture : host::Recording {
  std::string status;
};

Capture run(const Script& script, const fs::path& folder) {
  std::vector<std::string> args{"--out", (folder / "out").string(), "--seconds", std::to_string(script.seconds)};
  for (const char* key : script.keys) {
    args.push_back("--key");
    args.push_back(key);
  }
  host::ParsedOptions parsed = host::parse_capture_options(args);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  parsed.options.dos_directory = (folder / "dos").string();
  parsed.options.hashes = true;
  fs::create_directories(folder / "dos");
  const int status = host::run_capture(parsed.options, bbstro_main);

  Capture c;
  static_cast<host::Recording&>(c) = host::read_recording((folder / "out").string());
  c.status = std::to_string(status) + "\n";
  return c;
}

void write_capture(const fs::path& folder, const Capture& c) {
  fs::create_directories(folder);
  write_file(folder / "trace.jsonl", c.trace);
  write_file(folder / "console.txt", c.console);
  write_file(folder / "frames.txt", c.frames);
  write_file(folder / "sound.txt", c.sound);
  write_file(folder / "status.txt", c.status);
}

class GoldenCapture : public testing::TestWithParam<Script> {};

TEST_P(GoldenCapture, MatchesTheKeptFilesFrameForFrame) {
  const Script& script = GetParam();
  const fs::path work = fs::path(testing::TempDir()) /
                        ("bbstro_golden_" + std::to_string(::getpid()) + "_" + script.name);
  fs::remove_all(work);
  const Capture actual = run(script, work);
  fs::remove_all(work);

  const fs::path golden = fs::path(BBSTRO_GOLDEN_DIR) / script.name;
  const fs::path beside = fs::path(BBSTRO_GOLDEN_DIR) / (std::string(script.name) + ".actual");
  const char* bless = std::getenv("BBSTRO_BLESS_GOLDEN");
  if (bless && *bless && std::string(bless) != "0") {
    write_capture(golden, actual);
    fs::remove_all(beside);
    GTEST_SKIP() << "blessed " << golden;
  }
  ASSERT_TRUE(fs::is_directory(golden)) << "no golden files in " << golden << " (bless them: BBSTRO_BLESS_GOLDEN=1)";

  Capture expected;
  static_cast<host::Recording&>(expected) = host::read_recording(golden.string());
  expected.status = host::read_whole_file((golden / "status.txt").string());

  const std::string differences[] = {
      host::first_difference(expected.status, actual.status, "the exit status"),
      host::first_difference(expected.frames, actual.frames, "frames.txt (frame number, picture hash)"),
      host::first_difference(expected.trace, actual.trace, "trace.jsonl"),
      host::first_difference(expected.console, actual.console, "console.txt"),
      host::first_difference(expected.sound, actual.sound, "sound.txt (audio.wav's samples and hash)"),
  };
  std::string report;
  for (const std::string& d : differences) {
    if (!d.empty()) report += d + "\n";
  }
  if (report.empty()) {
    fs::remove_all(beside);
    return;
  }
  write_capture(beside, actual);
  ADD_FAILURE() << report << "the actual files are in " << beside;
}

const Script& script_named(std::string_view name) {
  for (const Script& script : kScripts) {
    if (script.name == name) return script;
  }
  throw std::invalid_argument("no key script " + std::string(name));
}

// Every file of a folder, by name.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = host::read_whole_file(entry.path().string());
  }
  return files;
}

// The show starts from the same state at every run: a capture made after
// other runs in the same process (one broken off in the chatter, one ended
// during the credit line) has the same files, frames and status as the
// first run's.
TEST(GoldenCaptureRuns, TwoRunsInOneProcessGiveTheSameCapture) {
  const fs::path work = fs::path(testing::TempDir()) / ("bbstro_golden_" + std::to_string(::getpid()) + "_twice");
  fs::remove_all(work);
  const Script& script = script_named("chatter");
  const Capture first = run(script, work / "first");
  run(script_named("break"), work / "break");
  run(script_named("closing"), work / "closing");
  const Capture again = run(script, work / "again");

  EXPECT_EQ(first.status, again.status);
  EXPECT_EQ(host::first_difference(first.frames, again.frames, "frames.txt (frame number, picture hash)"), "");
  const auto first_files = files_in(work / "first" / "out");
  const auto again_files = files_in(work / "again" / "out");
  ASSERT_GE(first_files.size(), 3u) << "trace, console text and sound at least";
  for (const auto& [name, bytes] : first_files) {
    ASSERT_TRUE(again_files.count(name)) << name << " is missing from the second run";
    EXPECT_TRUE(bytes == again_files.at(name)) << name << " differs between the runs";
  }
  EXPECT_EQ(first_files.size(), again_files.size());
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, GoldenCapture, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& param) { return std::string(param.param.name); });

}  // namespace
