// Helpers for the tests of the hosts and of whole runs: a fresh folder per
// test, whole files (test_files.h), PNG files, the trace's lines, and
// running a program as a child process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/media.h"
#include "support/test_files.h"

namespace host_test {

inline std::filesystem::path fresh_folder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("bbstro_host_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

using test_files::lines_of;
using test_files::read_file;
using test_files::write_file;

// A PNG file (a capture's frame, a screenshot) as 8-bit RGB: its bytes
// through media::read_png_rgb_memory, the reader the tools use.
inline bool read_png_file(const std::filesystem::path& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  const std::string bytes = read_file(path);
  std::string error;
  if (media::read_png_rgb_memory(bytes.data(), bytes.size(), width, height, rgb, &error, std::uint64_t{1} << 32)) {
    return true;
  }
  ADD_FAILURE() << path << ": " << error;
  return false;
}

struct TraceLine {
  std::uint64_t frame = 0;
  std::string t;  // as written
  unsigned mode = 0, preset = 0;
  std::string music;
};

// Parses a line of the exact form the capture contract gives; false when the
// line has any other shape.
inline bool parse_trace_line(const std::string& line, TraceLine& out) {
  char t[32], music[16];
  unsigned long long frame = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "{\"frame\":%llu,\"t\":%31[0-9.],\"mode\":%u,\"preset\":%u,\"music\":\"%15[a-z]\"}%n",
                  &frame, t, &out.mode, &out.preset, music, &used) != 5) {
    return false;
  }
  if (static_cast<std::size_t>(used) != line.size()) return false;
  out.frame = frame;
  out.t = t;
  out.music = music;
  return out.music == "playing" || out.music == "idle";
}

// The lines of a trace file, parsed; a line of another shape fails the test
// and is left out.
inline std::vector<TraceLine> read_trace(const std::filesystem::path& file) {
  std::vector<TraceLine> trace;
  for (const std::string& line : lines_of(read_file(file))) {
    TraceLine retrace;
    if (!parse_trace_line(line, retrace)) {
      ADD_FAILURE() << "not a trace line: " << line;
      continue;
    }
    trace.push_back(retrace);
  }
  return trace;
}

// Seconds with nine decimals, the way the trace writes machine time.
inline std::string seconds_text(std::int64_t ns) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                static_cast<long long>(ns % 1'000'000'000));
  return buf;
}

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs a shell command line, capturing its standard output and error.
inline RunResult run_command(const std::string& command, const std::filesystem::path& scratch) {
  const auto out = scratch / "cmd_stdout.txt", err = scratch / "cmd_stderr.txt";
  const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(line.c_str());
  RunResult r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace host_test
