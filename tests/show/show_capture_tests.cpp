// The whole show through the headless capture host: what its trace and its
// console text record of the text screen and the closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "host/headless/capture.h"
#include "platform/keyboard.h"
#include "show/show.h"
#include "support/host_test_support.h"

namespace {

struct TraceLine {
  double t;
  int mode;
  int preset;
  bool playing;
};


std::vector<TraceLine> read_trace(const std::filesystem::path& file) {
  std::vector<TraceLine> trace;
  for (const host_test::TraceLine& retrace : host_test::read_trace(file)) {
    trace.push_back({std::stod(retrace.t), static_cast<int>(retrace.mode), static_cast<int>(retrace.preset),
                     retrace.music == "playing"});
  }
  return trace;
}

TEST(CaptureOfTheShow, TextScreenGlidesUntilTheSecondKeyAndTheCreditLineIsTypedLast) {
  char pattern[] = "/tmp/bbstro-capture-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path directory = pattern;
  std::filesystem::create_directory(directory / "dos");

  host::CaptureOptions options;
  options.out = (directory / "out").string();
  options.dos_directory = (directory / "dos").string();
  options.keys.push_back({pc::from_seconds(6.0), 0, pc::scan::kF1, false});
  options.keys.push_back({pc::from_seconds(12.0), ' ', pc::scan::kSpace, false});
  options.limit = pc::from_seconds(60);
  ASSERT_EQ(host::run_capture(options, bbstro_main), 0);

  const auto trace = read_trace(directory / "out" / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  // The text screen: the first text-mode retrace after the graphics show
  // (the start-up chatter before it is in text mode too).
  std::size_t first_text = 0;
  while (first_text < trace.size() && trace[first_text].mode != 19) ++first_text;
  while (first_text < trace.size() && trace[first_text].mode != 3) ++first_text;
  ASSERT_LT(first_text, trace.size());
  // The extended key ended the graphics show; its second code ends the text
  // screen after one row step: presets 1, 1, 2, ... 15 shown, then still.
  ASSERT_GT(trace.size(), first_text + 16);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(trace[first_text + k].preset, k == 0 ? 1 : k) << "retrace " << k;
  for (std::size_t k = first_text + 16; k < trace.size(); ++k) {
    ASSERT_EQ(trace[k].mode, 3);
    ASSERT_EQ(trace[k].preset, 0);
  }
  EXPECT_LT(trace.back().t, 12.0) << "the second key was never needed";
  // The music plays through the text screen and stops at the end: the last
  // 250 ms are silent.
  EXPECT_TRUE(trace[first_text + 15].playing);
  EXPECT_FALSE(trace.back().playing);
  std::size_t idle = 0;
  for (std::size_t k = trace.size(); k-- > 0 && !trace[k].playing;) ++idle;
  EXPECT_NEAR(static_cast<double>(idle), 0.25 * pc::kRefreshHz, 1.5);

  std::ifstream console_file(directory / "out" / "console.txt", std::ios::binary);
  const std::string console{std::istreambuf_iterator<char>(console_file), std::istreambuf_iterator<char>()};
  std::string expected;
  const std::string line = std::string("Coded By ") + HandleHead + HandleSeparator + HandleTail;
  for (char ch : line) expected += std::string("-/\u2502\\") + ch;
  ASSERT_GE(console.size(), expected.size());
  EXPECT_EQ(console.substr(console.rfind("-/\u2502\\C")).substr(0, expected.size()), expected);
  EXPECT_EQ(console.substr(0, 8), "BLa BLa ");
  EXPECT_TRUE(std::filesystem::is_empty(directory / "dos")) << "no temporary file left";
  std::filesystem::remove_all(directory);
}

}  // namespace
