// The recorder's video: the sharp scaler, the progress bar, and
// bbstro-capture --video with a stand-in ffmpeg (which records what it is
// given), with the real one (checked with ffprobe) and with none at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/video.h"
#include "support/host_test_support.h"

namespace {

using host::SharpScaler;
using host_test::fresh_folder;
using host_test::lines_of;
using host_test::read_file;
using host_test::run_command;

// --- the scaler ---

TEST(SharpScaler, TwoPixelsOntoThreeBlendOnlyTheMiddleOne) {
  // Each destination pixel spans two thirds of a source pixel. The middle one runs from 2/3 to
  // 4/3, half in black and half in white, and 127.5 is rounded to 128.
  const std::uint8_t src[] = {0, 0, 0, 255, 255, 255};  // black, white
  SharpScaler s;
  std::vector<std::uint8_t> dst;
  s.scale(src, 2, 1, dst, 3, 1);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

// A tap with weight 0 takes its pixel from a alone. With a factor of 3, destination pixel 7 must
// come from source pixel 7 / 3 = 2, unblended.
TEST(SharpScaler, WholeNumberFactorsCopyEveryPixelExactly) {
  for (int factor : {1, 2, 3, 4}) {
    const auto taps = SharpScaler::taps(5, 5 * factor);
    for (int i = 0; i < 5 * factor; ++i) {
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].weight, 0) << factor << " " << i;
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].a, i / factor) << factor << " " << i;
    }
  }
}

// One direction of a scaling: n source pixels onto m destination pixels.
struct Axis {
  int n, m;
};

class SharpAxes : public testing::TestWithParam<Axis> {};

// The video's axes: mode 13h's 320x200 and text mode's 720x400 onto 960x720.
TEST_P(SharpAxes, EverySourcePixelGetsItsShareAndOnlyBoundariesBlend) {
  const auto [n, m] = GetParam();
  const auto taps = SharpScaler::taps(n, m);
  ASSERT_EQ(taps.size(), static_cast<std::size_t>(m));
  // Counts, for each source pixel, the destination pixels that are taken from it alone.
  std::vector<int> whole(static_cast<std::size_t>(n), 0);
  int previous = 0, blends = 0;
  for (const auto& t : taps) {
    EXPECT_GE(t.a, previous);  // in order, never back
    previous = t.a;
    if (t.weight == 0) {
      ++whole[static_cast<std::size_t>(t.a)];
    } else {
      EXPECT_EQ(t.b, t.a + 1);  // a blend is of two neighbours
      ++blends;
    }
  }
  // Rounded down: 3 for 320 onto 960 and for 200 onto 720, 1 for 720 onto 960 and for 400 onto
  // 720. In the last two the lower bound is therefore 0, so a source pixel may appear in blends
  // only.
  const int share = m / n;
  for (int i = 0; i < n; ++i) {
    // Each source pixel covers m/n destination pixels: all but at most the
    // two at its edges are its own.
    EXPECT_GE(whole[static_cast<std::size_t>(i)], share - 1) << i;
    EXPECT_LE(whole[static_cast<std::size_t>(i)], share + 1) << i;
  }
  // n pixels have n - 1 boundaries between them, so one blend at each stays below n.
  EXPECT_LT(blends, n);  // at most one blend a boundary
  EXPECT_EQ(taps.front().a, 0);
  // The last source pixel must be reached. When the last tap is a blend, its second pixel, a + 1,
  // is the one that counts.
  EXPECT_EQ(taps.back().a + (taps.back().weight ? 1 : 0), n - 1);
}

INSTANTIATE_TEST_SUITE_P(VideoSizes, SharpAxes,
                         testing::Values(Axis{320, 960}, Axis{200, 720}, Axis{720, 960}, Axis{400, 720}),
                         [](const testing::TestParamInfo<Axis>& p) {
                           return std::to_string(p.param.n) + "to" + std::to_string(p.param.m);
                         });

// Across, each source pixel becomes 2.5 wide, so the edge after the second falls at x = 5. Pixels
// 0 to 3 must be pure red and 6 to 9 pure blue, while 4 and 5 are left some freedom. Down, the two
// source rows are equal, so blending them must change nothing.
TEST(SharpScaler, KeepsAPlainColourAndASharpEdge) {
  // 4x2: the left half red, the right half blue, onto 10x5.
  std::vector<std::uint8_t> src;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      src.insert(src.end(), {static_cast<std::uint8_t>(left ? 200 : 0), 0, static_cast<std::uint8_t>(left ? 0 : 200)});
    }
  }
  SharpScaler s;
  std::vector<std::uint8_t> dst;
  s.scale(src.data(), 4, 2, dst, 10, 5);
  ASSERT_EQ(dst.size(), 10u * 5 * 3);
  for (int y = 0; y < 5; ++y) {
    int mixed = 0;
    for (int x = 0; x < 10; ++x) {
      const std::uint8_t* p = &dst[static_cast<std::size_t>((y * 10 + x) * 3)];
      // Holds for a blended pixel too: what red loses blue must gain, with no rounding loss that
      // would darken the edge.
      EXPECT_EQ(p[0] + p[2], 200) << x << "," << y;  // red and blue share, nothing else
      EXPECT_EQ(p[1], 0);
      if (p[0] != 0 && p[0] != 200) ++mixed;
      if (x < 4) {
        EXPECT_EQ(p[0], 200) << x;
      }
      if (x > 5) {
        EXPECT_EQ(p[2], 200) << x;
      }
    }
    EXPECT_LE(mixed, 1) << "the edge is one pixel soft at most, row " << y;
  }
}

// --- the progress bar ---

TEST(ProgressBar, FillsByTheTimeReachedAgainstTheLimit) {
  // Only line() is used here, which returns the text without drawing it, so -1 will do as the
  // descriptor.
  const host::ProgressBar bar(-1, 60'000'000'000, true);
  const std::string half = bar.line(30'000'000'000, 2103);
  // The bar is 30 cells and two brackets, 32 characters. Half of the 60 s limit fills 15 cells.
  EXPECT_EQ(half.substr(0, 32), "[" + std::string(15, '#') + std::string(15, '.') + "]");
  EXPECT_NE(half.find("30.0 s of at most 60 s, 2103 frames"), std::string::npos) << half;
  // 90 s is past the limit, and the bar stays at 30 cells instead of growing.
  EXPECT_EQ(bar.line(90'000'000'000, 1).substr(0, 32), "[" + std::string(30, '#') + "]");
  EXPECT_EQ(bar.line(0, 0).substr(0, 32), "[" + std::string(30, '.') + "]");
}

TEST(ProgressBar, DrawsOnATerminalOnlyAndOncePerTenthOfASecond) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Without the third argument the bar looks at the descriptor to decide whether it draws. Both
  // bars share this pipe, so anything the quiet one wrote would show up in the comparison at the
  // end.
  host::ProgressBar quiet(fds[1], 10'000'000'000);  // a pipe is no terminal
  EXPECT_FALSE(quiet.active());
  quiet.update(1'000'000'000, 70);
  quiet.done();
  // The true makes the bar draw although a pipe is no terminal.
  host::ProgressBar bar(fds[1], 10'000'000'000, true);
  bar.update(1'000'000'000, 70);
  bar.update(1'050'000'000, 74);  // the same tenth: not drawn again
  bar.update(1'100'000'000, 77);
  bar.done();
  ::close(fds[1]);
  std::string written;
  char buf[512];
  // read returns 0 only once no write end is open, so the close above must come first or this loop
  // would wait for ever. Writing everything before reading works because the few short lines fit
  // in the pipe's buffer.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) written.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(written, "\r" + bar.line(1'000'000'000, 70) + "\r" + bar.line(1'100'000'000, 77) + "\n");
}

// --- the program ---

std::string sh_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A stand-in ffmpeg: appends its arguments (one a line, then "--") to
// calls.txt, counts the bytes on its standard input into stdin-N.txt, and
// writes a few bytes to the file named last, as ffmpeg would.
void write_fake_ffmpeg(const std::filesystem::path& bin, const std::string& body) {
  std::filesystem::create_directories(bin);
  const auto path = bin / "ffmpeg";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before anything tries to run it.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  // The owner's execute bit is needed for the script to be started as a program.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The files go beside the script, found through $0, whatever the current folder is. The "--" is
// written before the lines are counted, so the first call is number 1. wc reads until its input
// closes, so the output file appears only after the whole stream has been taken, and the empty for
// loop leaves the last argument in $last.
const char* kRecordingFfmpeg =
    "dir=$(dirname \"$0\")\n"
    "for a in \"$@\"; do echo \"$a\" >> \"$dir/calls.txt\"; done\n"
    "echo -- >> \"$dir/calls.txt\"\n"
    "n=$(grep -c -- '^--$' \"$dir/calls.txt\")\n"
    "wc -c | tr -d ' ' > \"$dir/stdin-$n.txt\"\n"
    "for last; do :; done\n"
    "echo made > \"$last\"\n";

// Splits calls.txt back into one list per call. Each "--" opens a new list, so the lines a, --, b,
// -- give {a}, {b} and an empty list, which pop_back removes.
std::vector<std::vector<std::string>> calls_of(const std::filesystem::path& bin) {
  std::vector<std::vector<std::string>> calls(1);
  for (const auto& line : lines_of(read_file(bin / "calls.txt"))) {
    if (line == "--") {
      calls.emplace_back();
    } else {
      calls.back().push_back(line);
    }
  }
  calls.pop_back();
  return calls;
}

bool has_pair(const std::vector<std::string>& args, const std::string& option, const std::string& value) {
  // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would wrap
  // round to a huge number.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == option && args[i + 1] == value) return true;
  }
  return false;
}

// Runs the capture tool from inside folder, so relative names in args land there. PATH is set for
// that one command and decides which ffmpeg it finds. args is not quoted, so the shell splits it
// into words.
host_test::RunResult capture_with_path(const std::filesystem::path& folder, const std::string& path,
                                       const std::string& args) {
  return run_command("cd " + sh_quoted(folder) + " && PATH=" + sh_quoted(std::filesystem::path(path)) +
                         " " BBSTRO_CAPTURE_PATH " " + args,
                     folder);
}

TEST(VideoProgram, PipesEveryRetraceAsA4To3FrameThenMuxesTheSound) {
  const auto folder = fresh_folder();
  const auto bin = folder / "bin";
  write_fake_ffmpeg(bin, kRecordingFfmpeg);
  // Through the graphics show into the text screen, so both modes are in it.
  const auto r =
      capture_with_path(folder, bin.string() + ":/usr/bin:/bin", "--out cap --key 8 --seconds 11 --video clip.mkv");
  // 124 is the status of a run that ended at its time limit, here 11 s, so it is the normal
  // result.
  ASSERT_EQ(r.status, 124) << r.err;
  const auto trace = lines_of(read_file(folder / "cap" / "trace.jsonl"));
  // 11 s at 70.086 retraces a second is about 771 lines. The count also feeds the size check
  // below, where each line stands for 960 * 720 * 3 = 2,073,600 bytes.
  ASSERT_GT(trace.size(), 700u);
  EXPECT_NE(read_file(folder / "cap" / "trace.jsonl").find("\"mode\":3,"), std::string::npos);

  const auto calls = calls_of(bin);
  ASSERT_EQ(calls.size(), 2u) << read_file(bin / "calls.txt");
  const auto& encode = calls[0];
  EXPECT_TRUE(has_pair(encode, "-f", "rawvideo"));
  EXPECT_TRUE(has_pair(encode, "-pix_fmt", "rgb24"));
  EXPECT_TRUE(has_pair(encode, "-s", "960x720"));
  EXPECT_TRUE(has_pair(encode, "-r", "70086/1000"));
  EXPECT_TRUE(has_pair(encode, "-i", "-"));
  // One 960x720 RGB frame for every retrace in the trace.
  EXPECT_EQ(read_file(bin / "stdin-1.txt"), std::to_string(trace.size() * 960 * 720 * 3) + "\n");

  const auto& mux = calls[1];
  // The encoding pass names its output last. The name is read from the call instead of being
  // written here, and the second pass must take that same file as an input.
  const std::string video_only = encode.back();
  EXPECT_TRUE(has_pair(mux, "-i", video_only));
  EXPECT_TRUE(has_pair(mux, "-i", "cap/audio.wav"));
  // The pictures are copied as they are, so adding the sound does not encode them a second time.
  EXPECT_TRUE(has_pair(mux, "-c:v", "copy"));
  EXPECT_EQ(mux.back(), "clip.mkv");
  EXPECT_EQ(read_file(bin / "stdin-2.txt"), "0\n");  // the second pass reads no pipe
  EXPECT_EQ(read_file(folder / "clip.mkv"), "made\n");
  EXPECT_FALSE(std::filesystem::exists(folder / video_only)) << "the picture-only file was left behind";
  EXPECT_EQ(video_only.substr(video_only.size() - 4), ".mkv");  // same container
}

TEST(VideoProgram, AnFfmpegThatFailsIsStatusOneAndLeavesNoVideo) {
  // The first two scripts leave while frames are still being piped, and writing to a pipe with no
  // reader raises SIGPIPE, which ends a process by default. The tool must survive that and report
  // status 1. The third tells the passes apart by the word "copy", which the sound pass has among
  // its arguments, and fails only there.
  for (const char* body : {"exit 1\n",                          // refuses at once
                           "head -c 100 >/dev/null; exit 3\n",  // stops reading partway
                           // encodes, then fails to add the sound
                           "case \"$*\" in *copy*) exit 4;; esac; cat >/dev/null; for l; do :; done; "
                           "echo x > \"$l\"\n"}) {
    const auto folder = fresh_folder();
    write_fake_ffmpeg(folder / "bin", body);
    const auto r = capture_with_path(folder, (folder / "bin").string() + ":/usr/bin:/bin",
                                     "--out cap --seconds 2 --video clip.mp4");
    EXPECT_EQ(r.status, 1) << body << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << body << r.err;
    EXPECT_NE(r.err.find("bbstro-capture: "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "clip.mp4")) << body;
    // The picture-only file for clip.mp4 would have this name, and it must be gone even when the
    // sound pass failed after it was made.
    EXPECT_FALSE(std::filesystem::exists(folder / ".clip.mp4.video.mp4")) << body;
  }
}

TEST(VideoProgram, TheErrorLineTellsAnExitStatusFromASignal) {
  // A shell reports a death by signal n as status 128 + n, so 130 could be misread as signal 2.
  // Here it is a real exit status and must be told as one. Each script empties its input first, so
  // what is reported is how it ended and not a broken pipe.
  const struct {
    const char* body;
    const char* told;
  } cases[] = {
      {"cat >/dev/null; exit 255\n", "failed with status 255"},
      {"cat >/dev/null; exit 130\n", "failed with status 130"},
      {"cat >/dev/null; kill -TERM $$\n", "was ended by signal 15"},
  };
  for (const auto& c : cases) {
    const auto folder = fresh_folder();
    write_fake_ffmpeg(folder / "bin", c.body);
    const auto r = capture_with_path(folder, (folder / "bin").string() + ":/usr/bin:/bin",
                                     "--out cap --seconds 2 --video clip.mp4");
    EXPECT_EQ(r.status, 1) << c.body << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << c.body << r.err;
  }
}

TEST(VideoProgram, WithoutFfmpegIsOneLineAndStatusTwoBeforeTheShow) {
  const auto folder = fresh_folder();
  // PATH is this empty folder alone, so an ffmpeg installed on the machine is not found.
  std::filesystem::create_directories(folder / "empty");
  const auto r = capture_with_path(folder, (folder / "empty").string(), "--out cap --video clip.mp4");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "cap" / "trace.jsonl")) << "the show ran";
}

// Asks ffprobe about one stream of clip.mp4 and returns its plain "key=value" lines. The status is
// not looked at; a failed probe shows as missing text in the caller's checks.
std::string probe(const std::filesystem::path& folder, const std::string& stream, const std::string& entries) {
  const auto r = run_command("ffprobe -v error -select_streams " + stream + " -show_entries " + entries +
                                 " -of default=noprint_wrappers=1 " + sh_quoted(folder / "clip.mp4"),
                             folder);
  return r.out;
}

TEST(VideoProgram, RealFfmpegMakesA70HzFourByThreeVideoWithSound) {
  if (host::find_on_path("ffmpeg").empty() || host::find_on_path("ffprobe").empty()) {
    GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/install-deps.sh installs them)";
  }
  const auto folder = fresh_folder();
  const auto r =
      run_command("cd " + sh_quoted(folder) + " && " BBSTRO_CAPTURE_PATH " --out cap --seconds 3 --video clip.mp4",
                  folder);
  ASSERT_EQ(r.status, 124) << r.err;
  EXPECT_TRUE(r.err.empty()) << "no progress bar when standard error is no terminal: " << r.err;
  const std::string video = probe(folder, "v:0", "stream=width,height,display_aspect_ratio,r_frame_rate,nb_frames");
  EXPECT_NE(video.find("width=960\n"), std::string::npos) << video;
  EXPECT_NE(video.find("height=720\n"), std::string::npos) << video;
  EXPECT_NE(video.find("display_aspect_ratio=4:3\n"), std::string::npos) << video;
  // 70086/1000 in lowest terms, as ffprobe prints it.
  EXPECT_NE(video.find("r_frame_rate=35043/500\n"), std::string::npos) << video;
  // One trace line per retrace, so an equal frame count means that ffmpeg neither dropped nor
  // repeated a picture to fit the rate.
  const auto frames = lines_of(read_file(folder / "cap" / "trace.jsonl")).size();
  EXPECT_NE(video.find("nb_frames=" + std::to_string(frames) + "\n"), std::string::npos) << video;

  const std::string audio = probe(folder, "a:0", "stream=codec_type,sample_rate,duration");
  EXPECT_NE(audio.find("codec_type=audio\n"), std::string::npos) << audio;
  EXPECT_NE(audio.find("sample_rate=48000\n"), std::string::npos) << audio;
  const auto at = audio.find("duration=");
  ASSERT_NE(at, std::string::npos) << audio;
  // 9 is the length of "duration=", and atof stops at the end of the number.
  const double seconds = std::atof(audio.c_str() + at + 9);
  EXPECT_NEAR(seconds, 3.0, 0.05) << audio;
  const std::string format = probe(folder, "v:0", "format=duration");
  // The tolerance is about four frames of 14.3 ms. If there were no '=', npos + 1 would wrap to 0,
  // and atof would read from the start of the text.
  EXPECT_NEAR(std::atof(format.c_str() + format.find('=') + 1), 3.0, 0.06) << format;
}

}  // namespace
