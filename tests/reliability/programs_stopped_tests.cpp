// The real programs when they are stopped or their surroundings fail: the
// window's close button, SIGINT and SIGTERM in every phase (under Xvfb, on a
// terminal), the capture host's signals, a sound device that fails while
// playing, no display at all, and a disk that is full or read-only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/host_test_support.h"

namespace fs = std::filesystem;
using host_test::fresh_folder;
using host_test::read_file;
using host_test::run_command;

namespace {

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Under LeakSanitizer: the system's D-Bus library, which SDL starts, keeps a
// buffer to the end; that is not ours to mend. The environment that says so.
std::string without_dbus_leak(const fs::path& folder) {
  const auto suppressions = folder / "lsan.supp";
  std::ofstream(suppressions) << "leak:libdbus\n";
  return "LSAN_OPTIONS=suppressions=" + quoted(suppressions) + ":print_suppressions=0 ";
}

bool have(const char* tools) {
  return std::system((std::string("for t in ") + tools + "; do command -v $t >/dev/null || exit 1; done").c_str()) ==
         0;
}

// The number after "name " in a report of window_stop.sh; -1 when absent.
long reported(const std::string& out, const std::string& name) {
  const auto at = out.find(name + " ");
  if (at == std::string::npos) return -1;
  return std::strtol(out.c_str() + at + name.size() + 1, nullptr, 10);
}

// --- the window stopped in every phase ---

struct WindowStop {
  const char* phase;
  const char* how;  // close, int or term
  int status;
};
void PrintTo(const WindowStop& w, std::ostream* os) { *os << w.how << " in " << w.phase; }

// window_stop.sh's report of one run: bbstro started under a terminal of its
// own on a fresh Xvfb, stopped the way asked in the phase asked, late_ms
// milliseconds into it.
struct WindowStopRun {
  std::string out;  // the report
  std::string why;  // everything the run said, for a failure's message
};
WindowStopRun run_window_stop(const std::string& phase, const std::string& how, int late_ms) {
  const auto folder = fresh_folder();
  // script gives the run a terminal of its own, whose settings the stop
  // script compares before and after.
  const std::string inner = "sh " WINDOW_STOP_SCRIPT " " + phase + " " + how + " " + std::to_string(late_ms);
  const auto r = run_command("cd " + quoted(folder) + " && " + without_dbus_leak(folder) +
                                 "BBSTRO='" BBSTRO_PATH "' WM_CLOSE='" WM_CLOSE_PATH
                                 "' SDL_AUDIODRIVER=dummy"
                                 " timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' script -qec \"" +
                                 inner + "\" /dev/null",
                             folder);
  return {r.out, r.out + r.err + read_file(folder / "bbstro_stderr.txt")};
}

bool can_stop_windows() { return have("xvfb-run xdotool script") && !std::string(WM_CLOSE_PATH).empty(); }

class WindowStopped : public ::testing::TestWithParam<WindowStop> {};

TEST_P(WindowStopped, EndsWithinHalfASecondWithItsStatusNoFileLeftAndTheTerminalAsItWas) {
  if (!can_stop_windows()) GTEST_SKIP() << "needs xvfb-run, xdotool, script and Xlib";
  const WindowStop& w = GetParam();
  const auto r = run_window_stop(w.phase, w.how, 0);
  EXPECT_EQ(reported(r.out, "status"), w.status) << r.why;
  const long latency = reported(r.out, "latency_ms");
  EXPECT_GE(latency, 0) << r.why;
  EXPECT_LT(latency, 500) << "milliseconds from the stop to the end";
  EXPECT_NE(r.out.find("tty same"), std::string::npos) << r.why;
  EXPECT_NE(r.out.find("nah none"), std::string::npos) << "the temporary module file was left behind";
}

constexpr const char* kWindowPhases[] = {"chatter", "fade_in", "dot_show", "fade_out", "text_screen", "typing"};

std::vector<WindowStop> every_window_stop() {
  std::vector<WindowStop> all;
  for (const char* phase : kWindowPhases) {
    all.push_back({phase, "close", 0});
    all.push_back({phase, "int", 130});
    all.push_back({phase, "term", 143});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Phases, WindowStopped, ::testing::ValuesIn(every_window_stop()),
                         [](const ::testing::TestParamInfo<WindowStop>& p) {
                           return std::string(p.param.how) + "_in_" + p.param.phase;
                         });

// --- the close button anywhere in the show ---
// The close request at many points of every phase: each phase's start, then
// later and later into it by steps that are no multiple of a retrace or a
// timer tick, so that the request meets the show's thread, the drawing and
// the music at ever other moments. Each run is a fresh process on a fresh
// X server.

struct WindowClose {
  const char* phase;
  int late_ms;
};
void PrintTo(const WindowClose& w, std::ostream* os) { *os << "close " << w.late_ms << " ms into " << w.phase; }

class WindowClosedAnywhere : public ::testing::TestWithParam<WindowClose> {};

TEST_P(WindowClosedAnywhere, EndsWithinASecondWithStatusZeroAndNoFileLeft) {
  if (!can_stop_windows()) GTEST_SKIP() << "needs xvfb-run, xdotool, script and Xlib";
  const WindowClose& w = GetParam();
  const auto r = run_window_stop(w.phase, "close", w.late_ms);
  EXPECT_EQ(reported(r.out, "status"), 0) << r.why;
  const long latency = reported(r.out, "latency_ms");
  EXPECT_GE(latency, 0) << r.why;
  EXPECT_LT(latency, 1000) << "milliseconds from the close request to the end\n" << r.why;
  EXPECT_NE(r.out.find("nah none"), std::string::npos) << "the temporary module file was left behind";
}

std::vector<WindowClose> closes_in_every_phase() {
  std::vector<WindowClose> all;
  for (const char* phase : kWindowPhases) {
    // The chatter lasts a few hundred milliseconds and the typing about a
    // second: their points are closer.
    const std::string name = phase;
    const int step = name == "chatter" ? 23 : name == "typing" ? 97 : 137;
    for (int k = 1; k <= 6; ++k) all.push_back({phase, k * step});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Points, WindowClosedAnywhere, ::testing::ValuesIn(closes_in_every_phase()),
                         [](const ::testing::TestParamInfo<WindowClose>& p) {
                           return std::string(p.param.phase) + "_" + std::to_string(p.param.late_ms) + "ms";
                         });

// --- the capture host's signals ---

struct CaptureSignal {
  const char* name;
  const char* keys;  // the --key options
  const char* signal;
  int status;
  unsigned mode;  // the display mode of the phase the signal ends
};
void PrintTo(const CaptureSignal& c, std::ostream* os) { *os << c.name; }

class CaptureSignalled : public ::testing::TestWithParam<CaptureSignal> {};

// An hour of machine time takes the capture host long enough in wall time
// to be stopped from outside in the middle of the graphics show or of the
// text screen, once its trace holds half a minute.
TEST_P(CaptureSignalled, EndsAtOnceWithItsStatusAndFinishedFiles) {
  const CaptureSignal& c = GetParam();
  const auto folder = fresh_folder();
  const auto r = run_command("cd " + quoted(folder) + " && { '" BBSTRO_CAPTURE_PATH "' --out cap --seconds 3600 " +
                                 c.keys +
                                 " & pid=$!;"
                                 // Half a minute of machine time in the trace, whatever the build's speed.
                                 " until [ $(stat -c %s cap/trace.jsonl 2>/dev/null || echo 0) -gt 150000 ]; do"
                                 " kill -0 $pid || break; sleep 0.05; done;"
                                 " start=$(date +%s%N); kill -" +
                                 c.signal +
                                 " $pid; wait $pid; echo \"status $?\"; end=$(date +%s%N);"
                                 " echo \"latency_ms $(( (end - start) / 1000000 ))\"; ls -A; }",
                             folder);
  EXPECT_EQ(reported(r.out, "status"), c.status) << r.out << r.err;
  EXPECT_LT(reported(r.out, "latency_ms"), 500);
  EXPECT_EQ(r.out.find("Nah"), std::string::npos) << "the temporary module file was left behind";

  const auto lines = host_test::lines_of(read_file(folder / "cap" / "trace.jsonl"));
  ASSERT_FALSE(lines.empty());
  host_test::TraceLine last;
  ASSERT_TRUE(host_test::parse_trace_line(lines.back(), last)) << "the trace's last line is cut: " << lines.back();
  EXPECT_EQ(last.mode, c.mode);
  EXPECT_GT(std::stod(last.t), 30.0) << "stopped by the signal, well before the hour";
  EXPECT_LT(std::stod(last.t), 3000.0);
  // The sound file's header gives the length it has.
  const std::string wav = read_file(folder / "cap" / "audio.wav");
  ASSERT_GT(wav.size(), 44u);
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8 |
        static_cast<unsigned char>(wav[at + 2]) << 16 | static_cast<unsigned char>(wav[at + 3]) << 24);
  };
  EXPECT_EQ(le32(4), wav.size() - 8);
  EXPECT_EQ(le32(40), wav.size() - 44);
  EXPECT_EQ(read_file(folder / "cap" / "console.txt").find("Runtime error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Phases, CaptureSignalled,
                         ::testing::Values(CaptureSignal{"int_in_the_dot_show", "", "INT", 130, 0x13},
                                           CaptureSignal{"term_in_the_dot_show", "", "TERM", 143, 0x13},
                                           CaptureSignal{"int_in_the_text_screen", "--key 10", "INT", 130, 3},
                                           CaptureSignal{"term_in_the_text_screen", "--key 10", "TERM", 143, 3}),
                         [](const ::testing::TestParamInfo<CaptureSignal>& p) { return std::string(p.param.name); });

// A Ctrl+C on a terminal goes to the whole process group: ffmpeg as well as
// the capture. The capture takes it as a stop and still finishes the video
// of what it recorded; ffmpeg, which inherits the signal blocked, is not cut
// off in the middle of it.
TEST(CaptureSignalledWhileEncoding, FinishesTheVideoAndEndsWith130) {
  if (!have("ffmpeg ffprobe")) GTEST_SKIP() << "needs ffmpeg and ffprobe";
  const auto folder = fresh_folder();
  const auto r = run_command(
      "cd " + quoted(folder) +
          // setsid: a process group of its own, led by the capture, as a
          // terminal's foreground job is.
          " && { setsid '" BBSTRO_CAPTURE_PATH
          "' --out cap --seconds 120 --video show.mp4 & pid=$!;"
          " until [ $(stat -c %s cap/trace.jsonl 2>/dev/null || echo 0) -gt 20000 ]; do"
          " kill -0 $pid || break; sleep 0.05; done;"
          " kill -INT -$pid; wait $pid; echo \"status $?\";"
          " ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 show.mp4; ls -A; }",
      folder);
  EXPECT_EQ(reported(r.out, "status"), 130) << r.out << r.err;
  const auto lines = host_test::lines_of(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out << r.err;
  EXPECT_GT(std::strtod(lines[1].c_str(), nullptr), 1.0) << "the video's length: " << r.out;
  EXPECT_EQ(r.out.find("Nah"), std::string::npos);
  EXPECT_EQ(r.err.find("ffmpeg"), std::string::npos) << r.err;
}

// --- sound and display ---

// SDL's disk driver writing to /dev/full fails at its first buffers and
// reports the device gone: the show plays on silently to its normal end.
TEST(WindowSound, ADeviceThatFailsWhilePlayingLeavesTheShowRunningSilently) {
  if (!have("xvfb-run xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  const auto folder = fresh_folder();
  const auto script = folder / "script.sh";
  std::ofstream(script) << "'" BBSTRO_PATH
                           "' >bbstro_stdout.txt 2>bbstro_stderr.txt & pid=$!\n"
                           "win=$(timeout 20 xdotool search --sync --name '^bbstro$' | head -1)\n"
                           "sleep 1; xdotool key --window \"$win\" space\n"
                           "sleep 1; xdotool key --window \"$win\" Return\n"
                           "wait $pid; echo \"status $?\"; ls -A\n";
  for (const char* driver : {"disk", "no_such_driver"}) {
    const auto r = run_command("cd " + quoted(folder) + " && " + without_dbus_leak(folder) +
                                   "SDL_AUDIODRIVER=" + driver +
                                   " SDL_DISKAUDIOFILE=/dev/full timeout 60 xvfb-run -a sh " + quoted(script),
                               folder);
    EXPECT_EQ(reported(r.out, "status"), 0)
        << driver << ": " << r.out << r.err << read_file(folder / "bbstro_stderr.txt");
    EXPECT_EQ(r.out.find("Nah"), std::string::npos);
    EXPECT_FALSE(read_file(folder / "bbstro_stdout.txt").empty()) << "the credit line is on the screen at the end";
  }
}

struct NoDisplay {
  const char* name;
  const char* environment;
};
void PrintTo(const NoDisplay& n, std::ostream* os) { *os << n.name; }

class WindowWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(WindowWithoutDisplay, IsOneLineNamingTheProblemAndStatusOne) {
  const auto folder = fresh_folder();
  // A runtime folder with no display's socket in it, on a path short enough
  // for a socket's name.
  char runtime[] = "/tmp/bbstro-run-XXXXXX";
  ASSERT_NE(::mkdtemp(runtime), nullptr);
  std::string environment = GetParam().environment;
  if (const auto at = environment.find("@RUN@"); at != std::string::npos) environment.replace(at, 5, runtime);
  const auto r = run_command("cd " + quoted(folder) +
                                 " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " +
                                 without_dbus_leak(folder) + environment + " timeout 20 '" BBSTRO_PATH "'",
                             folder);
  fs::remove_all(runtime);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("bbstro: cannot open a window", 0), 0u) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_FALSE(fs::exists(folder / "Nah"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWithoutDisplay,
    ::testing::Values(NoDisplay{"nothing_set", ""}, NoDisplay{"display_of_no_server", "DISPLAY=:93"},
                      NoDisplay{"runtime_folder_without_a_socket", "XDG_RUNTIME_DIR=@RUN@"},
                      NoDisplay{"wayland_socket_of_no_server", "XDG_RUNTIME_DIR=@RUN@ WAYLAND_DISPLAY=wayland-9"},
                      NoDisplay{"wayland_asked_without_a_socket", "SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR=@RUN@"}),
    [](const ::testing::TestParamInfo<NoDisplay>& p) { return std::string(p.param.name); });

// --- a disk that cannot take the file ---

struct DiskCase {
  const char* name;
  const char* mount_options;
  int status;
};
void PrintTo(const DiskCase& d, std::ostream* os) { *os << d.name; }

class RealDisk : public ::testing::TestWithParam<DiskCase> {};

// A small tmpfs in a mount namespace of the test's own, where the tests may
// mount (as root); elsewhere the child-process cases stand in for it.
TEST_P(RealDisk, EndsWithTheDiskErrorAndLeavesNoFile) {
  const auto folder = fresh_folder();
  fs::create_directory(folder / "disk");
  const auto r = run_command("cd " + quoted(folder) + " && unshare -m sh -c 'mount -t tmpfs -o " +
                                 GetParam().mount_options +
                                 " tmpfs disk || exit 77; cd disk; \"" BBSTRO_CAPTURE_PATH
                                 "\" --out ../cap --key 10 --key 20:enter; echo \"status $?\"; ls -A'",
                             folder);
  if (r.status == 77 || r.out.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
  EXPECT_EQ(reported(r.out, "status"), GetParam().status) << r.out << r.err;
  EXPECT_EQ(r.out.find("Nah"), std::string::npos) << "the part written was not erased";
  char message[32];
  std::snprintf(message, sizeof message, "Runtime error %03d at ", GetParam().status);
  EXPECT_NE(read_file(folder / "cap" / "console.txt").find(message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealDisk,
                         ::testing::Values(DiskCase{"full", "size=4k", 101},
                                           DiskCase{"read_only", "ro,size=64k", 150}),
                         [](const ::testing::TestParamInfo<DiskCase>& p) { return std::string(p.param.name); });

}  // namespace
