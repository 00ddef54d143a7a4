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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "golden_files.h"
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

// Changes a frame's display before it is hashed and recorded: a fault made
// on purpose.
using Alter = std::function<void(std::uint64_t frame, pc::DisplayState& display)>;

Capture run(const Script& script, const fs::path& folder, golden::FrameWatch* watch = nullptr,
            const Alter& alter = {}) {
  std::vector<std::string> args{"--out", (folder / "out").string(), "--seconds", std::to_string(script.seconds)};
  for (const std::string& key : script.keys) {
    args.push_back("--key");
    args.push_back(key);
  }
  host::ParsedOptions parsed = host::parse_capture_options(args);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  parsed.options.dos_directory = (folder / "dos").string();
  fs::create_directories(folder / "dos");

  std::string frames;
  pc::RgbImage image;
  pc::DisplayState altered;
  parsed.options.frame_observer = [&](std::uint64_t n, const pc::DisplayState& d) {
    const pc::DisplayState* shown = &d;
    if (alter) {
      altered = d;
      alter(n, altered);
      shown = &altered;
    }
    const std::string hash = host::picture_hash(*shown, image);
    frames += std::to_string(n) + " " + hash + "\n";
    if (watch) watch->see(n, hash, image);
  };
  const int status = host::run_capture(parsed.options, bbstro_main);

  Capture c;
  c.trace = read_file(folder / "out" / "trace.jsonl");
  c.console = read_file(folder / "out" / "console.txt");
  c.frames = frames;
  const std::string wav = read_file(folder / "out" / "audio.wav");
  host::Fnv1a hash;
  hash.add(wav.data(), wav.size());
  const std::size_t samples = wav.size() > 44 ? (wav.size() - 44) / 2 : 0;
  c.sound = "samples " + std::to_string(samples) + "\nfnv1a64 " + hash.hex() + "\n";
  c.status = std::to_string(status) + "\n";
  return c;
}

fs::path scratch(const std::string& what) {
  return fs::path(testing::TempDir()) / ("bbstro_golden_" + std::to_string(::getpid()) + "_" + what);
}

// The frame number of a frames.txt line ("N HASH"), or empty.
std::string frame_of(const std::string& line) { return line.substr(0, line.find(' ')); }

// The expected picture of a frame from a build known to be good
// (BBSTRO_GOLDEN_REFERENCE: its bbstro-capture), run with the script's keys
// and asked for that one frame.
std::optional<pc::RgbImage> reference_picture(const Script& script, const std::string& frame, const fs::path& work) {
  const char* reference = std::getenv("BBSTRO_GOLDEN_REFERENCE");
  if (!reference || !*reference || frame.empty() || frame == "(no") return std::nullopt;
  fs::remove_all(work);
  fs::create_directories(work);
  std::string command = "cd '" + work.string() + "' && '" + reference + "' --out out --seconds " +
                        std::to_string(script.seconds) + " --frames " + frame + "-" + frame;
  for (const std::string& key : script.keys) command += " --key " + key;
  command += " >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());  // 0 or the show's own status
  char name[32];
  std::snprintf(name, sizeof name, "%06lu.png", std::stoul(frame));
  const std::string png = read_file(work / "out" / "frames" / name);
  fs::remove_all(work);
  pc::RgbImage picture;
  if (png.empty() ||
      !media::read_png_rgb_memory(png.data(), png.size(), picture.width, picture.height, picture.rgb, nullptr,
                                  1u << 22)) {
    return std::nullopt;
  }
  return picture;
}

// The pictures of the first differing frames, side by side into folder; one
// line a picture for the failure message.
std::string write_pictures(const Script& script, std::vector<golden::FrameWatch::Pair> pairs, const fs::path& folder) {
  std::string lines;
  for (auto& p : pairs) {
    std::string frame = frame_of(p.actual_line);
    if (frame == "(no") frame = frame_of(p.expected_line);
    std::string from;
    if (p.expected && p.expected_at) {
      from = "the expected picture as frame " + std::to_string(*p.expected_at) + " of this run showed it";
    } else if ((p.expected = reference_picture(script, frame_of(p.expected_line), folder / "reference"))) {
      from = "the expected picture from BBSTRO_GOLDEN_REFERENCE";
    } else if (p.expected_hash.empty()) {
      from = "no expected frame: the left half is grey";
    } else {
      from = "this run never showed the expected picture: the left half is grey (BBSTRO_GOLDEN_REFERENCE=<a good "
             "build's bbstro-capture> draws it)";
    }
    if (!p.actual) from += "; the run had no such frame: the right half is grey";
    const fs::path path = folder / ("frame-" + frame + "-expected-left-actual-right.png");
    std::string error;
    if (golden::write_side_by_side(path.string(), p.expected ? &*p.expected : nullptr, p.actual ? &*p.actual : nullptr,
                                   &error)) {
      lines += "  " + path.string() + " (" + from + ")\n";
    } else {
      lines += "  (cannot write " + path.string() + ": " + error + ")\n";
    }
  }
  return lines;
}

// Runs a script and compares its capture with the files in golden: the
// failure message, empty when they are equal. On a mismatch the actual
// files and the first differing frames' pictures go into beside.
std::string compare_with(const Script& script, const fs::path& golden, const fs::path& beside,
                         const Alter& alter = {}) {
  const Capture expected = golden::read_capture(golden);
  golden::FrameWatch watch(expected.frames);
  const fs::path work = scratch(script.name);
  fs::remove_all(work);
  const Capture actual = run(script, work, &watch, alter);
  fs::remove_all(work);

  const std::string report = golden::differences(expected, actual);
  fs::remove_all(beside);
  if (report.empty()) return "";
  if (!golden::write_capture(beside, actual)) return report + "(cannot write the actual files into " + beside.string() + ")";
  std::string message = report + "the actual files are in " + beside.string();
  if (expected.frames != actual.frames) {
    message += "\nthe first differing frames, expected left and actual right:\n" +
               write_pictures(script, watch.finish(), beside);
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
    files[entry.path().filename().string()] = read_file(entry.path());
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
  EXPECT_EQ(golden::first_difference(first.frames, again.frames, "frames.txt (frame number, picture hash)"), "");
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

// A frame of the real show changed on purpose (a magenta band across its
// top) fails the comparison with the kept files, and the failure's picture
// holds the show's own picture on the left and the changed one on the right.
TEST(GoldenCaptureFailure, AnAlteredFrameGivesAPictureOfBothHalves) {
  const Script& script = script_named("chatter");
  const fs::path beside = scratch("altered");
  const char* bless = std::getenv("BBSTRO_BLESS_GOLDEN");
  if (bless && *bless && std::string(bless) != "0") GTEST_SKIP() << "the kept files are being written anew";
  // The frame altered: the first whose kept picture is the one before it
  // (the show holds a picture for several retraces), so that the run shows
  // the expected picture at the frame before.
  const std::string kept = read_file(kGolden / script.name / "frames.txt");
  std::uint64_t kAltered = 0;
  {
    std::istringstream in(kept);
    std::string previous, line;
    for (std::uint64_t n = 0; std::getline(in, line); ++n) {
      const std::string hash = line.substr(line.find(' ') + 1);
      if (n > 0 && hash == previous) {
        kAltered = n;
        break;
      }
      previous = hash;
    }
  }
  ASSERT_GT(kAltered, 0u) << "the kept chatter holds no picture for two retraces";
  pc::RgbImage original, changed;
  const Alter alter = [&](std::uint64_t frame, pc::DisplayState& d) {
    if (frame != kAltered) return;
    host::picture_hash(d, original);
    if (d.mode == 0x13) {
      d.dac[3 * 255] = 63, d.dac[3 * 255 + 1] = 0, d.dac[3 * 255 + 2] = 63;
      std::fill_n(d.pixels.begin(), 320 * 16, std::uint8_t{255});
    } else {
      for (int i = 0; i < 160; i += 2) d.text[i + 1] = 0x5d;  // the top row magenta on light magenta
    }
    host::picture_hash(d, changed);
  };
  const std::string failure = compare_with(script, kGolden / script.name, beside, alter);

  ASSERT_NE(original.width, 0) << "the show had no frame " << kAltered;
  ASSERT_NE(original.rgb, changed.rgb) << "the change made no visible difference";
  EXPECT_NE(failure.find("frames.txt (frame number, picture hash) first differs at line " +
                         std::to_string(kAltered + 1) + ":"),
            std::string::npos)
      << failure;
  const fs::path png = beside / ("frame-" + std::to_string(kAltered) + "-expected-left-actual-right.png");
  EXPECT_NE(failure.find(png.string()), std::string::npos) << "the message names the picture:\n" << failure;
  ASSERT_TRUE(fs::exists(png)) << failure;
  const pc::RgbImage both = read_png(png);
  ASSERT_EQ(both.width, 2 * original.width + golden::kGap);
  ASSERT_EQ(both.height, original.height);
  EXPECT_TRUE(part_of(both, 0, original.width, original.height) == original.rgb) << "the left half is not the show's";
  EXPECT_TRUE(part_of(both, original.width + golden::kGap, changed.width, changed.height) == changed.rgb)
      << "the right half is not the changed picture";
  EXPECT_TRUE(part_of(both, original.width, golden::kGap, original.height) ==
              std::vector<std::uint8_t>(static_cast<std::size_t>(golden::kGap) * original.height * 3, golden::kGrey))
      << "no gap between the halves";
  // The actual files beside it, the changed frame's line in frames.txt.
  EXPECT_NE(read_file(beside / "frames.txt"), read_file(kGolden / script.name / "frames.txt"));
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

INSTANTIATE_TEST_SUITE_P(Lines, GoldenScriptsRefused,
                         testing::Values(BadScripts{"NoTime", "chatter\n", "line 1: \"chatter\" is not NAME SECONDS"},
                                         BadScripts{"TimeInWords", "# one\nchatter sixty 1:x\n", "line 2: the time limit \"sixty\""},
                                         BadScripts{"NoTimeAtAll", "chatter 0\n", "the time limit \"0\""},
                                         BadScripts{"TimeWithAUnit", "chatter 60s\n", "the time limit \"60s\""},
                                         BadScripts{"CapitalInTheName", "Chatter 60\n", "the name \"Chatter\""},
                                         BadScripts{"NameOutsideItsFolder", "../up 60\n", "the name \"../up\""},
                                         BadScripts{"NameTwice", "a 1\nb 1\na 2\n", "line 3: the name \"a\" comes twice"}),
                         [](const testing::TestParamInfo<BadScripts>& param) { return std::string(param.param.name); });

// A small fixture for the pictures of a failure: mode 13h frames, each one
// colour (index 1, the DAC's entry 1 set to a grey of that level).
pc::DisplayState flat(std::uint8_t level) {
  pc::DisplayState d;
  d.mode = 0x13;
  d.dac[3] = d.dac[4] = d.dac[5] = level;
  d.pixels.fill(1);
  return d;
}

struct Seen {
  std::string frames;                   // frames.txt of the run
  std::vector<pc::RgbImage> pictures;   // each frame's picture
};

// Each display as the golden test sees it: its hash and picture.
Seen see(const std::vector<pc::DisplayState>& displays, golden::FrameWatch* watch) {
  Seen seen;
  pc::RgbImage image;
  for (std::size_t n = 0; n < displays.size(); ++n) {
    const std::string hash = host::picture_hash(displays[n], image);
    seen.frames += std::to_string(n) + " " + hash + "\n";
    seen.pictures.push_back(image);
    if (watch) watch->see(n, hash, image);
  }
  return seen;
}

TEST(GoldenFrames, ADifferingFrameKeepsTheActualPictureAndTheExpectedOneFromAnEarlierFrame) {
  const Seen expected = see({flat(10), flat(20), flat(20), flat(30)}, nullptr);
  golden::FrameWatch watch(expected.frames, 1);
  const Seen actual = see({flat(10), flat(20), flat(40), flat(30)}, &watch);
  const auto pairs = watch.finish();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].line, 3u);
  ASSERT_TRUE(pairs[0].actual);
  EXPECT_EQ(pairs[0].actual->rgb, actual.pictures[2].rgb);
  ASSERT_TRUE(pairs[0].expected) << "frame 1 showed the expected picture";
  EXPECT_EQ(pairs[0].expected->rgb, expected.pictures[2].rgb);
}

TEST(GoldenFrames, AShowRunningEarlyGivesTheExpectedPictureFromALaterFrame) {
  const Seen expected = see({flat(10), flat(20), flat(30), flat(40)}, nullptr);
  golden::FrameWatch watch(expected.frames, 2);
  see({flat(10), flat(30), flat(40), flat(40)}, &watch);
  const auto pairs = watch.finish();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].line, 2u);
  EXPECT_FALSE(pairs[0].expected) << "the run never showed level 20";
  EXPECT_EQ(pairs[1].line, 3u);
  ASSERT_TRUE(pairs[1].expected && pairs[1].expected_at);
  EXPECT_EQ(*pairs[1].expected_at, 1u) << "frame 1 showed level 30 before it was due";
  EXPECT_EQ(pairs[1].expected->rgb, expected.pictures[2].rgb);
}

TEST(GoldenFrames, ARunEndingEarlyDiffersAtTheFirstMissingFrameWithNoActualPicture) {
  const Seen expected = see({flat(10), flat(20), flat(20)}, nullptr);
  golden::FrameWatch watch(expected.frames);
  see({flat(10), flat(20)}, &watch);
  const auto pairs = watch.finish();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].line, 3u);
  EXPECT_EQ(pairs[0].actual_line, "(no line)");
  EXPECT_FALSE(pairs[0].actual);
  ASSERT_TRUE(pairs[0].expected);
  EXPECT_EQ(pairs[0].expected->rgb, expected.pictures[2].rgb);
}

TEST(GoldenFrames, SideBySideLeavesAMissingHalfAndABottomGrey) {
  const Seen seen = see({flat(63)}, nullptr);  // 320 x 200 of white
  pc::RgbImage text;
  text.width = 4, text.height = 300;
  text.rgb.assign(4 * 300 * 3, 0);
  const fs::path png = scratch("side.png");
  ASSERT_TRUE(golden::write_side_by_side(png.string(), &seen.pictures[0], &text));
  const pc::RgbImage both = read_png(png);
  ASSERT_EQ(both.width, 320 + golden::kGap + 4);
  ASSERT_EQ(both.height, 300);
  EXPECT_TRUE(part_of(both, 0, 320, 200) == seen.pictures[0].rgb);
  const auto below = [&] {  // the left half under the smaller picture
    std::vector<std::uint8_t> rgb;
    for (int y = 200; y < 300; ++y) {
      const auto row = both.rgb.begin() + static_cast<std::ptrdiff_t>(y) * both.width * 3;
      rgb.insert(rgb.end(), row, row + 320 * 3);
    }
    return rgb;
  }();
  EXPECT_TRUE(below == std::vector<std::uint8_t>(320 * 100 * 3, golden::kGrey));

  ASSERT_TRUE(golden::write_side_by_side(png.string(), nullptr, &seen.pictures[0]));
  const pc::RgbImage right_only = read_png(png);
  ASSERT_EQ(right_only.width, 2 * 320 + golden::kGap);
  EXPECT_TRUE(part_of(right_only, 0, 320, 200) == std::vector<std::uint8_t>(320 * 200 * 3, golden::kGrey));
  EXPECT_TRUE(part_of(right_only, 320 + golden::kGap, 320, 200) == seen.pictures[0].rgb);
  EXPECT_FALSE(golden::write_side_by_side(png.string(), nullptr, nullptr));
  fs::remove(png);
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, GoldenCapture, testing::ValuesIn(loaded().scripts),
                         [](const testing::TestParamInfo<Script>& param) { return param.param.name; });

}  // namespace
