// The start-up sequence through the capture host: the chatter on the
// console, the temporary file's life, the keyboard flush when the music
// starts, Ctrl-Break during the chatter, a temporary file that cannot be made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "platform/keyboard.h"
#include "show/show.h"
#include "support/host_test_support.h"

namespace fs = std::filesystem;

namespace {

struct Retrace {
  double t;
  int mode;
  bool playing;
};


struct StartupTest : ::testing::Test {
  fs::path dir;
  host::CaptureOptions options;

  void SetUp() override {
    char pattern[] = "/tmp/bbstro-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::create_directory(dir / "dos");
    options.out = (dir / "out").string();
    options.dos_directory = (dir / "dos").string();
    options.limit = pc::from_seconds(60);
  }
  void TearDown() override { fs::remove_all(dir); }

  void key_at(double seconds, std::uint8_t ch = ' ', std::uint8_t scan = pc::scan::kSpace) {
    options.keys.push_back({pc::from_seconds(seconds), ch, scan, false});
  }
  std::string console() { return host_test::read_file(dir / "out" / "console.txt"); }
  std::vector<Retrace> trace() {
    std::vector<Retrace> out;
    for (const host_test::TraceLine& retrace : host_test::read_trace(dir / "out" / "trace.jsonl")) {
      out.push_back({std::stod(retrace.t), static_cast<int>(retrace.mode), retrace.music == "playing"});
    }
    return out;
  }
  // Time of the first retrace in mode m after index from; -1 if none.
  double first_in_mode(const std::vector<Retrace>& tr, int m, std::size_t from = 0) {
    for (std::size_t i = from; i < tr.size(); ++i) {
      if (tr[i].mode == m) return tr[i].t;
    }
    return -1;
  }
};

TEST_F(StartupTest, ChatterThenGraphicsAndNoTemporaryFileLeft) {
  key_at(5);
  key_at(9);
  ASSERT_EQ(host::run_capture(options, bbstro_main), 0);

  const std::string text = console();
  // "BLa BLa " and the 260 chatter "BLa " of the staging: 1,048 characters
  // on one line, without a line end, before anything else.
  std::string chatter;
  for (int i = 0; i < 262; ++i) chatter += "BLa ";
  ASSERT_GE(text.size(), chatter.size());
  EXPECT_EQ(text.substr(0, chatter.size()), chatter);
  EXPECT_NE(text.substr(chatter.size(), 4), "BLa ");
  EXPECT_TRUE(fs::is_empty(dir / "dos")) << "the temporary file is gone";

  const auto tr = trace();
  ASSERT_FALSE(tr.empty());
  EXPECT_EQ(tr[0].mode, 3) << "the chatter is on the text screen first";
  const double graphics = first_in_mode(tr, 19);
  EXPECT_GT(graphics, 0.0);
  EXPECT_LT(graphics, 0.150) << "the first mode 13h frame comes within 150 ms";
}

TEST_F(StartupTest, KeysTypedDuringTheChatterAreThrownAwayWhenTheMusicStarts) {
  key_at(0.02);
  key_at(0.03, 0, pc::scan::kDown);
  key_at(5);
  key_at(9);
  ASSERT_EQ(host::run_capture(options, bbstro_main), 0);
  const auto tr = trace();
  std::size_t graphics = 0;
  while (graphics < tr.size() && tr[graphics].mode != 19) ++graphics;
  ASSERT_LT(graphics, tr.size());
  EXPECT_TRUE(tr[graphics].playing);
  // The graphics show lasts until the key at 5 s, not its first frame.
  const double text_again = first_in_mode(tr, 3, graphics);
  EXPECT_GT(text_again, 5.0);
}

TEST_F(StartupTest, CtrlBreakDuringTheChatterEndsWith255AndLeavesNoFile) {
  options.keys.push_back({pc::from_seconds(0.03), 0, 0, true});
  ASSERT_EQ(host::run_capture(options, bbstro_main), 255);
  const std::string text = console();
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(text.size() - 4), "^C\r\n");
  EXPECT_EQ(first_in_mode(trace(), 19), -1) << "no graphics";
  EXPECT_TRUE(fs::is_empty(dir / "dos")) << "the temporary file this run made is erased";
  EXPECT_FALSE(trace().back().playing);
}

TEST_F(StartupTest, CtrlBreakAfterTheCheckIsOffIsIgnored) {
  options.keys.push_back({pc::from_seconds(1.0), 0, 0, true});
  key_at(5);
  key_at(9);
  EXPECT_EQ(host::run_capture(options, bbstro_main), 0);
}

TEST_F(StartupTest, ATemporaryFileThatCannotBeCreatedEndsWithARunTimeErrorBeforeGraphics) {
  fs::create_directory(dir / "dos" / "NAH");  // a directory in the file's place
  key_at(5);
  ASSERT_EQ(host::run_capture(options, bbstro_main), 5);
  const std::string text = console();
  EXPECT_EQ(text.substr(0, 8), "BLa BLa ");
  EXPECT_NE(text.find("Runtime error 005 at "), std::string::npos) << text;
  EXPECT_EQ(first_in_mode(trace(), 19), -1);
  EXPECT_TRUE(fs::is_directory(dir / "dos" / "NAH")) << "left as it was";
  for (const auto& r : trace()) EXPECT_FALSE(r.playing);
}

}  // namespace
