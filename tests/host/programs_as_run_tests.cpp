// The two programs as users run them: bbstro-capture on the whole show, and
// bbstro in a window under Xvfb (where xvfb-run, xdotool and ImageMagick's
// import are present).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "media/media.h"
#include "support/host_test_support.h"

namespace {

using host_test::fresh_folder;
using host_test::read_file;
using host_test::run_command;

// Runs the built capture and window programs as child processes and judges them by what a shell
// user sees: exit status, stdout, stderr and the files left behind. A test takes a folder from
// fresh_folder, builds a shell command that first changes into it, and hands both to run_command.
// The capture tests then read back the trace, console text and frames. Two of the window tests go
// through have_window_tools and under_xvfb, where a script starts the program, drives it with keys
// or signals and echoes its exit status for the test to find.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The cd makes the folder the program's working directory, so a relative --out lands there, and so
// does the module file the tests look for afterwards.
std::string capture_in(const std::filesystem::path& folder, const std::string& args) {
  return "cd " + quoted(folder) + " && " + BBSTRO_CAPTURE_PATH + " " + args;
}

TEST(CaptureProgram, UsageErrorsExitTwoWithOneLine) {
  const auto folder = fresh_folder();
  // In order: no options, --out without its value, a frame range that runs backwards, and --video
  // without its value.
  for (const std::string args : {"", "--out", "--out x --frames 5-1", "--out x --video"}) {
    const auto r = run_command(capture_in(folder, args), folder);
    EXPECT_EQ(r.status, 2) << args;
    // Exactly one newline rules out a silent exit as well as a page of usage text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(CaptureProgram, WholeShowEndsWithZeroAfterTwoKeysAndLeavesNoTemporaryFile) {
  const auto folder = fresh_folder();
  const auto r = run_command(capture_in(folder, "--out out --key 12 --key 30:enter --seconds 120"), folder);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = host_test::lines_of(read_file(folder / "out" / "trace.jsonl"));
  ASSERT_FALSE(lines.empty());
  // The graphics show with its music, then the text screen, and the end
  // with the music stopped.
  bool graphics_with_music = false;
  for (const auto& line : lines) {
    host_test::TraceLine l;
    ASSERT_TRUE(host_test::parse_trace_line(line, l)) << line;
    // Mode 19 is 13h, the 320x200 graphics mode. One line with both conditions is enough, since
    // the music need not play on every line of the trace.
    graphics_with_music |= l.mode == 19 && l.music == "playing";
  }
  EXPECT_TRUE(graphics_with_music);
  host_test::TraceLine last;
  ASSERT_TRUE(host_test::parse_trace_line(lines.back(), last));
  EXPECT_EQ(last.mode, 3u);
  EXPECT_EQ(last.music, "idle");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(read_file(folder / "out" / "console.txt").rfind("BLa BLa ", 0), 0u);
  // Looks in the working directory itself, not in out. Names are lowered first, so the file is
  // caught in whatever case it was written.
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    EXPECT_NE(name, "nah") << "the temporary module file was left behind";
  }
}

TEST(CaptureProgram, ShowStillRunningAtTheLimitGives124) {
  const auto folder = fresh_folder();
  const auto r = run_command(capture_in(folder, "--out out --seconds 15"), folder);
  // 124 is also what the timeout command gives when time runs out; here it tells a show cut off by
  // --seconds from one that ended by itself with 0.
  EXPECT_EQ(r.status, 124) << r.err;
  const auto lines = host_test::lines_of(read_file(folder / "out" / "trace.jsonl"));
  host_test::TraceLine last;
  ASSERT_TRUE(host_test::parse_trace_line(lines.back(), last));
  EXPECT_EQ(last.mode, 19u);  // still in the graphics show
  EXPECT_FALSE(std::filesystem::exists(folder / "Nah"));
}

TEST(CaptureProgram, TwoRunsWithTheSameOptionsWriteIdenticalFiles) {
  const auto folder = fresh_folder();
  // Starts with a space because it is appended straight after the folder name. The three keys end
  // the show before the 90 seconds are up, hence status 0 below.
  const std::string options = " --key 9 --key 22:down --key 22.5:x --every 150 --frames 1-3 --seconds 90";
  for (const char* out : {"one", "two"}) {
    const auto r = run_command(capture_in(folder, std::string("--out ") + out + options), folder);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder / "one")) {
    // Paths are taken relative to each run's own folder, so that the two sets can be compared.
    if (e.is_regular_file()) names.insert(std::filesystem::relative(e.path(), folder / "one").string());
  }
  std::set<std::string> other;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder / "two")) {
    if (e.is_regular_file()) other.insert(std::filesystem::relative(e.path(), folder / "two").string());
  }
  EXPECT_EQ(names, other);
  // Guards against two runs that agree only because both wrote too little: frame 150 comes from
  // --every 150, frame 2 from --frames 1-3.
  EXPECT_TRUE(names.count("trace.jsonl") && names.count("audio.wav") && names.count("console.txt") &&
              names.count("frames/000150.png") && names.count("frames/000002.png"));
  for (const auto& name : names) {
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's name, not the bytes of a
    // PNG or WAV.
    EXPECT_TRUE(read_file(folder / "one" / name) == read_file(folder / "two" / name)) << name << " differs";
  }
}

// --- the window ---

bool have_window_tools() {
  // The && chain gives 0 only when all three tools are found; otherwise the tests that need them
  // are skipped rather than failed.
  return std::system(
             "command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && "
             "command -v import >/dev/null") == 0;
}

// Runs a shell script under a fresh Xvfb screen, in folder. The script gets
// BBSTRO (the program) and OUT (the folder) in its environment.
host_test::RunResult under_xvfb(const std::filesystem::path& folder, const std::string& script) {
  const auto path = folder / "script.sh";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // script before the shell reads it. With set -u a misspelt variable stops the script instead of
  // expanding to nothing.
  std::ofstream(path) << "set -u\n" << script;
  // Under LeakSanitizer: the system's D-Bus library, which SDL starts, keeps
  // a buffer to the end; that is not ours to mend.
  const auto suppressions = folder / "lsan.supp";
  std::ofstream(suppressions) << "leak:libdbus\n";
  // The dummy audio driver needs no sound device, -a picks a free display number so that parallel
  // runs don't collide, and timeout ends a hung script after 60 seconds.
  return run_command("cd " + quoted(folder) + " && LSAN_OPTIONS=suppressions=" + quoted(suppressions) +
                         " BBSTRO='" BBSTRO_PATH "' OUT=" + quoted(folder) +
                         " SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' sh " +
                         quoted(path),
                     folder);
}

// Starts bbstro in the background and waits for its window: $pid, $win.
const char* kStart =
    "\"$BBSTRO\" >\"$OUT/bbstro_stdout.txt\" 2>\"$OUT/bbstro_stderr.txt\" &\n"
    "pid=$!\n"
    "win=$(timeout 20 xdotool search --sync --name '^bbstro$' | head -1)\n"
    "[ -n \"$win\" ] || { echo 'no window'; kill $pid; exit 90; }\n";

TEST(WindowProgram, OpensShowsMode13hAndEndsWithZeroAfterTwoKeys) {
  if (!have_window_tools()) GTEST_SKIP() << "needs xvfb-run, xdotool and import";
  const auto folder = fresh_folder();
  // The shot waits 6 seconds so that the fade-in is over, as it is in capture frame 420: about 6
  // seconds at 70 frames a second. The wait collects the program's own exit status for the echo.
  const auto r = under_xvfb(folder, std::string(kStart) +
                                        "sleep 6\n"
                                        "import -window \"$win\" \"$OUT/shot.png\"\n"
                                        "xdotool key --window \"$win\" space\n"
                                        "sleep 3\n"
                                        "xdotool key --window \"$win\" space\n"
                                        "wait $pid\n"
                                        "echo \"status $?\"\n");
  ASSERT_NE(r.out.find("status 0"), std::string::npos) << r.out << r.err << read_file(folder / "bbstro_stderr.txt");

  // The picture after its fade-in, for its palette.
  const auto c = run_command(capture_in(folder, "--out cap --frames 420-420 --seconds 7"), folder);
  // The capture is stopped at 7 seconds with the show still running, so 124 is the expected result
  // here, not a failure.
  ASSERT_EQ(c.status, 124) << c.err;
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(host_test::read_png_file(folder / "cap" / "frames" / "000420.png", w, h, rgb));
  std::set<std::tuple<int, int, int>> palette_colours;
  for (std::size_t i = 0; i < rgb.size(); i += 3) palette_colours.emplace(rgb[i], rgb[i + 1], rgb[i + 2]);

  ASSERT_TRUE(host_test::read_png_file(folder / "shot.png", w, h, rgb));
  // Cross-multiplied to avoid a rounded division: 960x720 gives 2880 on both sides.
  EXPECT_EQ(w * 3, h * 4) << "a 4:3 window: " << w << "x" << h;
  std::set<std::tuple<int, int, int>> seen;
  std::size_t in_picture = 0, pixels = rgb.size() / 3;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const auto colour = std::make_tuple(int(rgb[i]), int(rgb[i + 1]), int(rgb[i + 2]));
    seen.insert(colour);
    // A set's count is 0 or 1, so this adds one for each pixel whose colour is in the captured
    // palette.
    in_picture += palette_colours.count(colour);
  }
  // Text mode has 16 colours; the picture has many, all from the DAC.
  EXPECT_GT(seen.size(), 64u);
  // Up to 5 per cent of the pixels may differ: of 960x720, 691200 pixels, more than 656640 must
  // match.
  EXPECT_GT(in_picture, pixels * 95 / 100) << "the window shows colours that are not the picture's";

  // What the DOS prompt would show: the credit line, trimmed.
  const std::string text = read_file(folder / "bbstro_stdout.txt");
  // Must stop the test when empty, since back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find(" \n"), std::string::npos);
}

// The codes follow the shell's rule of 128 plus the signal's number: 15 for TERM gives 143, 2 for
// INT gives 130. A shell without job control starts background commands with INT ignored, so the
// second half passes only if the program sets up its own handling of it. The closing ls puts the
// folder's names in the output for the check on the module file.
TEST(WindowProgram, SignalsEndTheShowCleanlyWithTheirCodes) {
  if (!have_window_tools()) GTEST_SKIP() << "needs xvfb-run, xdotool and import";
  const auto folder = fresh_folder();
  const auto r = under_xvfb(folder, std::string(kStart) +
                                        "sleep 1\n"
                                        "kill -TERM $pid\n"
                                        "wait $pid\n"
                                        "echo \"term $?\"\n" +
                                        kStart +
                                        "sleep 1\n"
                                        "kill -INT $pid\n"
                                        "wait $pid\n"
                                        "echo \"int $?\"\n"
                                        "ls\n");
  EXPECT_NE(r.out.find("term 143"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("int 130"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("Nah"), std::string::npos) << "the temporary module file was left behind";
}

TEST(WindowProgram, NoDisplayIsOneLineAndStatusOne) {
  const auto folder = fresh_folder();
  // Naming the x11 driver keeps SDL from falling back to another one once both display variables
  // are gone. No Xvfb is needed, so this test is not skipped.
  const auto r = run_command("cd " + quoted(folder) +
                                 " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" BBSTRO_PATH "'",
                             folder);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("bbstro: "), std::string::npos);
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
