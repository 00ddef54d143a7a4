// Golden captures: the whole show through the capture host for the key
// scripts of tests/golden/scripts.txt, compared file by file with what
// tests/golden keeps for each (golden_files.h):
//
//   trace.jsonl   the capture's trace, as bbstro-capture writes it
//   console.txt   the console text, as bbstro-capture writes it
//   frames.txt    one line a retrace: its number and a hash of its picture
//                 (the pixels bbstro-capture would write for it)
//   sound.txt     the length of audio.wav's samples and a hash of the file
//   status.txt    the program's exit status
//
// On a mismatch the actual files are written to <script>.actual/ beside the
// expected folder, with the first differing frames as PNG pictures (expected
// left, actual right), and the failure names the first frame, trace line or
// sample that differs and the pictures' files. After a deliberate change,
//
//   BBSTRO_BLESS_GOLDEN=1 ctest --test-dir build -R GoldenCapture
//
// writes the expected files anew (look at the diff before committing it);
// tests/golden/README.md says more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "golden_files.h"
#include "host/common/recorder.h"
#include "host/common/trace_line.h"
#include "host/headless/capture.h"
#include "media/media.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "show/show.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using golden::Capture;
using golden::Script;

const fs::path kGolden = BBSTRO_GOLDEN_DIR;

// The key scripts of scripts.txt, read once; a file that does not read gives
// none, and GoldenScripts.TheKeptFileReads fails with its error.
struct Loaded {
  std::vector<Script> scripts;
  std::string error;
};

const Loaded& loaded() {
  static const Loaded once = [] {
    Loaded l;
    try {
      l.scripts = golden::read_scripts(kGolden / "scripts.txt");
    } catch (const std::exception& e) {
      l.error = e.what();
    }
    return l;
  }();
  return once;
}

}  // namespace

namespace golden {
// Each script's test is named by its script.
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }
}  // namespace golden

namespace {

using test_files::read_file;

Capture run(const Script& script, const fs::path& folder, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"--out", (folder / "out").string(), "--seconds", std::to_string(script.seconds)};
  for (const std::string& key : script.keys) {
    args.push_back("--key");
    args.push_back(key);
  }
  args.insert(args.end(), more.begin(), more.end());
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

fs::path scratch(const std::string& what) {
  return fs::path(testing::TempDir()) / ("bbstro_golden_" + std::to_string(::getpid()) + "_" + what);
}

// A PNG file's picture; empty when it cannot be read.
std::optional<pc::RgbImage> picture_in(const fs::path& path) {
  const std::string png = read_file(path);
  pc::RgbImage picture;
  if (png.empty() || !media::read_png_rgb_memory(png.data(), png.size(), picture.width, picture.height, picture.rgb,
                                                 nullptr, 1u << 22)) {
    return std::nullopt;
  }
  return picture;
}

// The file bbstro-capture writes a frame's picture to, in its out folder.
fs::path frame_file(const fs::path& out, std::uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(frame));
  return out / "frames" / name;
}

// The expected picture of a frame from a build known to be good
// (BBSTRO_GOLDEN_REFERENCE: its bbstro-capture), run with the script's keys
// and asked for that one frame.
std::optional<pc::RgbImage> reference_picture(const Script& script, std::uint64_t frame, const fs::path& work) {
  const char* reference = std::getenv("BBSTRO_GOLDEN_REFERENCE");
  if (!reference || !*reference) return std::nullopt;
  fs::remove_all(work);
  fs::create_directories(work);
  const std::string n = std::to_string(frame);
  std::string command = "cd '" + work.string() + "' && '" + reference + "' --out out --seconds " +
                        std::to_string(script.seconds) + " --frames " + n + "-" + n;
  for (const std::string& key : script.keys) command += " --key " + key;
  command += " >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());  // the show's own status
  auto picture = picture_in(frame_file(work / "out", frame));
  fs::remove_all(work);
  return picture;
}

// The pictures of the first differing frames, side by side into folder: the
// script is run again, writing the frames that show them as PNG pictures.
// One line a picture for the failure message.
std::string write_pictures(const Script& script, const std::vector<golden::DifferingFrame>& differing,
                           const fs::path& folder) {
  std::vector<std::string> frames;
  for (const auto& d : differing) {
    for (const auto& n : {d.actual_frame, d.expected_frame}) {
      if (n) frames.insert(frames.end(), {"--frames", std::to_string(*n) + "-" + std::to_string(*n)});
    }
  }
  const fs::path work = scratch(script.name + "_pictures");
  fs::remove_all(work);
  if (!frames.empty()) run(script, work, frames);
  std::string lines;
  for (const auto& d : differing) {
    std::optional<pc::RgbImage> expected, actual;
    if (d.actual_frame) actual = picture_in(frame_file(work / "out", *d.actual_frame));
    std::string from;
    if (d.expected_frame && (expected = picture_in(frame_file(work / "out", *d.expected_frame)))) {
      from = "the expected picture as frame " + std::to_string(*d.expected_frame) + " of this run showed it";
    } else if (d.expected_number && (expected = reference_picture(script, *d.expected_number, work / "reference"))) {
      from = "the expected picture from BBSTRO_GOLDEN_REFERENCE";
    } else if (d.expected_hash.empty()) {
      from = "no expected frame: the left half is grey";
    } else {
      from =
          "this run never showed the expected picture: the left half is grey (BBSTRO_GOLDEN_REFERENCE=<a good "
          "build's bbstro-capture> draws it)";
    }
    if (!actual) from += "; the run had no such frame: the right half is grey";
    const auto n = d.actual_frame ? d.actual_frame : d.expected_number;
    const fs::path path = folder / ("frame-" + (n ? std::to_string(*n) : "line" + std::to_string(d.line)) +
                                    "-expected-left-actual-right.png");
    std::string error;
    if (golden::write_side_by_side(path.string(), expected ? &*expected : nullptr, actual ? &*actual : nullptr,
                                   &error)) {
      lines += "  " + path.string() + " (" + from + ")\n";
    } else {
      lines += "  (cannot write " + path.string() + ": " + error + ")\n";
    }
  }
  fs::remove_all(work);
  return lines;
}

// Runs a script and compares its capture with the files in golden: the
// failure message, empty when they are equal. On a mismatch the actual
// files and the first differing frames' pictures go into beside.
std::string compare_with(const Script& script, const fs::path& golden, const fs::path& beside) {
  const Capture expected = golden::read_capture(golden);
  const fs::path work = scratch(script.name);
  fs::remove_all(work);
  const Capture actual = run(script, work);
  fs::remove_all(work);

  const std::string report = golden::differences(expected, actual);
  fs::remove_all(beside);
  if (report.empty()) return "";
  if (!golden::write_capture(beside, actual)) {
    return report + "(cannot write the actual files into " + beside.string() + ")";
  }
  std::string message = report + "the actual files are in " + beside.string();
  if (expected.frames != actual.frames) {
    message += "\nthe first differing frames, expected left and actual right:\n" +
               write_pictures(script, golden::differing_frames(expected.frames, actual.frames), beside);
  }
  return message;
}

class GoldenCapture : public testing::TestWithParam<Script> {};

TEST_P(GoldenCapture, MatchesTheKeptFilesFrameForFrame) {
  const Script& script = GetParam();
  const fs::path golden = kGolden / script.name;
  const fs::path beside = kGolden / (script.name + ".actual");
  const char* bless = std::getenv("BBSTRO_BLESS_GOLDEN");
  if (bless && *bless && std::string(bless) != "0") {
    const fs::path work = scratch(script.name);
    fs::remove_all(work);
    const Capture actual = run(script, work);
    fs::remove_all(work);
    ASSERT_TRUE(golden::write_capture(golden, actual)) << "cannot write " << golden;
    fs::remove_all(beside);
    GTEST_SKIP() << "blessed " << golden;
  }
  ASSERT_TRUE(fs::is_directory(golden)) << "no golden files in " << golden << " (bless them: BBSTRO_BLESS_GOLDEN=1)";
  const std::string failure = compare_with(script, golden, beside);
  EXPECT_EQ(failure, "") << failure;
}

const Script& script_named(std::string_view name) {
  for (const Script& script : loaded().scripts) {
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
  const fs::path work = scratch("twice");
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

// The picture of a PNG file, read back.
pc::RgbImage read_png(const fs::path& path) {
  const std::string bytes = read_file(path);
  pc::RgbImage picture;
  std::string error;
  EXPECT_TRUE(media::read_png_rgb_memory(bytes.data(), bytes.size(), picture.width, picture.height, picture.rgb,
                                         &error, 1u << 22))
      << path << ": " << error;
  return picture;
}

// The pixels of a picture's part: w x h from (x0, 0).
std::vector<std::uint8_t> part_of(const pc::RgbImage& picture, int x0, int w, int h) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < h && y < picture.height; ++y) {
    const auto row = picture.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + x0) * 3;
    rgb.insert(rgb.end(), row, row + static_cast<std::ptrdiff_t>(w) * 3);
  }
  return rgb;
}

// The hash picture_hash gives a part of a picture: w x h pixels from
// (x0, 0).
std::string hash_of_part(const pc::RgbImage& picture, int x0, int w, int h) {
  host::Fnv1a hash;
  const std::uint32_t size[2] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  for (const std::uint32_t v : size) {
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    hash.add(le, 4);
  }
  for (int y = 0; y < h; ++y) {
    hash.add(picture.rgb.data() + (static_cast<std::size_t>(y) * picture.width + x0) * 3,
             static_cast<std::size_t>(w) * 3);
  }
  return hash.hex();
}

// A kept frame altered on purpose (its hash made the one of the picture
// before it) fails the comparison, and the failure's picture holds, on the
// left, the picture with the altered hash and, on the right, the frame's
// own, each half giving its hash again.
TEST(GoldenCaptureFailure, AnAlteredFrameGivesAPictureOfBothHalves) {
  const Script& script = script_named("chatter");
  const fs::path golden = scratch("altered_kept");
  const fs::path beside = scratch("altered");
  fs::remove_all(golden);
  Capture kept = golden::read_capture(kGolden / script.name);
  // The frame altered: the first graphics frame whose picture is not the
  // one before it (same sizes for both halves, and two pictures to tell apart).
  auto lines = test_files::lines_of(kept.frames);
  const auto trace = test_files::lines_of(kept.trace);
  std::size_t altered = 0;
  for (std::size_t i = 1; i < lines.size() && i < trace.size() && altered == 0; ++i) {
    const bool graphics = trace[i].find("\"mode\":19,") != std::string::npos &&
                          trace[i - 1].find("\"mode\":19,") != std::string::npos;
    if (graphics && lines[i].substr(lines[i].find(' ')) != lines[i - 1].substr(lines[i - 1].find(' '))) altered = i;
  }
  ASSERT_GT(altered, 0u) << "the kept chatter has no two graphics frames in a row";
  const std::string own_hash = lines[altered].substr(lines[altered].find(' ') + 1);
  const std::string altered_hash = lines[altered - 1].substr(lines[altered - 1].find(' ') + 1);
  lines[altered] = std::to_string(altered) + " " + altered_hash;
  kept.frames.clear();
  for (const std::string& line : lines) kept.frames += line + "\n";
  ASSERT_TRUE(golden::write_capture(golden, kept));

  const std::string failure = compare_with(script, golden, beside);
  fs::remove_all(golden);
  EXPECT_NE(failure.find("frames.txt (frame number, picture hash) first differs at line " +
                         std::to_string(altered + 1) + ":"),
            std::string::npos)
      << failure;
  const fs::path png = beside / ("frame-" + std::to_string(altered) + "-expected-left-actual-right.png");
  EXPECT_NE(failure.find(png.string()), std::string::npos) << "the message names the picture:\n" << failure;
  std::size_t first_shown = 0;  // the first frame with the picture put in
  while (lines[first_shown].substr(lines[first_shown].find(' ') + 1) != altered_hash) ++first_shown;
  EXPECT_NE(failure.find("as frame " + std::to_string(first_shown) + " of this run showed it"), std::string::npos)
      << failure;
  ASSERT_TRUE(fs::exists(png)) << failure;
  const pc::RgbImage both = read_png(png);
  const int half = (both.width - golden::kGap) / 2;
  ASSERT_EQ(both.width, 2 * half + golden::kGap);
  EXPECT_EQ(hash_of_part(both, 0, half, both.height), altered_hash) << "the left half is not the expected picture";
  EXPECT_EQ(hash_of_part(both, half + golden::kGap, half, both.height), own_hash)
      << "the right half is not the frame's own picture";
  std::vector<std::uint8_t> gap;
  for (int y = 0; y < both.height; ++y) {
    const auto row = both.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * both.width + half) * 3;
    gap.insert(gap.end(), row, row + golden::kGap * 3);
  }
  EXPECT_TRUE(gap == std::vector<std::uint8_t>(gap.size(), golden::kGrey)) << "no gap between the halves";
  // Only that line differs: the actual frames.txt is the kept one.
  EXPECT_EQ(read_file(beside / "frames.txt"), read_file(kGolden / script.name / "frames.txt"));
  fs::remove_all(beside);
}

// The kept file reads whole: each script named, with a time limit.
TEST(GoldenScripts, TheKeptFileReads) {
  ASSERT_EQ(loaded().error, "");
  ASSERT_FALSE(loaded().scripts.empty());
  for (const Script& script : loaded().scripts) {
    EXPECT_TRUE(fs::is_directory(kGolden / script.name)) << script.name << " has no folder of kept files";
  }
}

TEST(GoldenScripts, ALineIsNameSecondsAndKeysWithCommentsAndBlankLinesLeftOut) {
  const auto scripts = golden::parse_scripts("# a comment\n\nfirst 60 0.05:x 8:space\n  second\t12.5\r\n");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].name, "first");
  EXPECT_EQ(scripts[0].seconds, 60);
  EXPECT_EQ(scripts[0].keys, (std::vector<std::string>{"0.05:x", "8:space"}));
  EXPECT_EQ(scripts[1].name, "second");
  EXPECT_EQ(scripts[1].seconds, 12.5);
  EXPECT_TRUE(scripts[1].keys.empty());
}

struct BadScripts {
  const char* name;  // the case's name
  const char* text;
  const char* said;  // a part of the refusal
};

class GoldenScriptsRefused : public testing::TestWithParam<BadScripts> {};

TEST_P(GoldenScriptsRefused, NamingTheLine) {
  try {
    golden::parse_scripts(GetParam().text);
    FAIL() << "taken: " << GetParam().text;
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GoldenScriptsRefused,
    testing::Values(BadScripts{"NoTime", "chatter\n", "line 1: \"chatter\" is not NAME SECONDS"},
                    BadScripts{"TimeInWords", "# one\nchatter sixty 1:x\n", "line 2: the time limit \"sixty\""},
                    BadScripts{"NoTimeAtAll", "chatter 0\n", "the time limit \"0\""},
                    BadScripts{"TimeWithAUnit", "chatter 60s\n", "the time limit \"60s\""},
                    BadScripts{"CapitalInTheName", "Chatter 60\n", "the name \"Chatter\""},
                    BadScripts{"NameOutsideItsFolder", "../up 60\n", "the name \"../up\""},
                    BadScripts{"NameTwice", "a 1\nb 1\na 2\n", "line 3: the name \"a\" comes twice"}),
    [](const testing::TestParamInfo<BadScripts>& param) { return std::string(param.param.name); });

// A small fixture for the pictures of a failure: a mode 13h frame of one
// colour (index 1, the DAC's entry 1 set to a grey of that level).
pc::RgbImage flat(std::uint8_t level) {
  pc::DisplayState d;
  d.mode = 0x13;
  d.dac[3] = d.dac[4] = d.dac[5] = level;
  d.pixels.fill(1);
  pc::RgbImage image;
  host::picture_hash(d, image);
  return image;
}

struct FramesCase {
  const char* name;
  const char* expected;
  const char* actual;
  std::size_t most;
  // Each differing line: its number, the run's frame for it, the run's frame
  // with the expected picture, the expected line's frame number (-1: none).
  std::vector<std::array<long long, 4>> found;
};

class GoldenFramesDiffer : public testing::TestWithParam<FramesCase> {};

TEST_P(GoldenFramesDiffer, AtTheirLinesWithTheFramesThatShowBothPictures) {
  const FramesCase& c = GetParam();
  const auto found = golden::differing_frames(c.expected, c.actual, c.most);
  ASSERT_EQ(found.size(), c.found.size());
  auto as_number = [](const std::optional<std::uint64_t>& n) { return n ? static_cast<long long>(*n) : -1LL; };
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<long long>(found[i].line), c.found[i][0]);
    EXPECT_EQ(as_number(found[i].actual_frame), c.found[i][1]);
    EXPECT_EQ(as_number(found[i].expected_frame), c.found[i][2]);
    EXPECT_EQ(as_number(found[i].expected_number), c.found[i][3]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenFramesDiffer,
    testing::Values(
        FramesCase{"Equal", "0 aa\n1 bb\n", "0 aa\n1 bb\n", 3, {}},
        // Frame 2 shows another picture; the one expected is frame 1's.
        FramesCase{"OnePictureChanged", "0 aa\n1 bb\n2 bb\n3 cc\n", "0 aa\n1 bb\n2 xx\n3 cc\n", 3, {{3, 2, 1, 2}}},
        // A show a frame early: each expected picture at the frame before.
        FramesCase{
            "ShowEarly", "0 aa\n1 bb\n2 cc\n3 dd\n", "0 aa\n1 cc\n2 dd\n3 dd\n", 2, {{2, 1, -1, 1}, {3, 2, 1, 2}}},
        // A show a frame late: the expected picture at the frame after.
        FramesCase{"ShowLate", "0 aa\n1 bb\n2 cc\n", "0 aa\n1 aa\n2 bb\n", 3, {{2, 1, 2, 1}, {3, 2, -1, 2}}},
        // The run ended early: no actual frame, the expected picture seen before.
        FramesCase{"RunEndedEarly", "0 aa\n1 bb\n2 bb\n", "0 aa\n1 bb\n", 3, {{3, -1, 1, 2}}},
        // The run went on: no expected line.
        FramesCase{"RunWentOn", "0 aa\n", "0 aa\n1 bb\n", 3, {{2, 1, -1, -1}}},
        // Only the first `most` lines.
        FramesCase{"MostOne", "0 aa\n1 bb\n2 cc\n", "0 xx\n1 yy\n2 zz\n", 1, {{1, 0, -1, 0}}}),
    [](const testing::TestParamInfo<FramesCase>& param) { return std::string(param.param.name); });

TEST(GoldenFrames, SideBySideLeavesAMissingHalfAndABottomGrey) {
  const pc::RgbImage white = flat(63);  // 320 x 200
  pc::RgbImage text;
  text.width = 4, text.height = 300;
  text.rgb.assign(4 * 300 * 3, 0);
  const fs::path png = scratch("side.png");
  ASSERT_TRUE(golden::write_side_by_side(png.string(), &white, &text));
  const pc::RgbImage both = read_png(png);
  ASSERT_EQ(both.width, 320 + golden::kGap + 4);
  ASSERT_EQ(both.height, 300);
  EXPECT_TRUE(part_of(both, 0, 320, 200) == white.rgb);
  const auto below = [&] {  // the left half under the smaller picture
    std::vector<std::uint8_t> rgb;
    for (int y = 200; y < 300; ++y) {
      const auto row = both.rgb.begin() + static_cast<std::ptrdiff_t>(y) * both.width * 3;
      rgb.insert(rgb.end(), row, row + 320 * 3);
    }
    return rgb;
  }();
  EXPECT_TRUE(below == std::vector<std::uint8_t>(320 * 100 * 3, golden::kGrey));

  ASSERT_TRUE(golden::write_side_by_side(png.string(), nullptr, &white));
  const pc::RgbImage right_only = read_png(png);
  ASSERT_EQ(right_only.width, 2 * 320 + golden::kGap);
  EXPECT_TRUE(part_of(right_only, 0, 320, 200) == std::vector<std::uint8_t>(320 * 200 * 3, golden::kGrey));
  EXPECT_TRUE(part_of(right_only, 320 + golden::kGap, 320, 200) == white.rgb);
  EXPECT_FALSE(golden::write_side_by_side(png.string(), nullptr, nullptr));
  fs::remove(png);
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, GoldenCapture, testing::ValuesIn(loaded().scripts),
                         [](const testing::TestParamInfo<Script>& param) { return param.param.name; });

}  // namespace
