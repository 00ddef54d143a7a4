// The show built with the example board's folder, seen through its capture
// tool: every advertisement line of the board's lines.txt rises over the
// board's picture, the text screen is the board's ANSI screen, and the
// credit line types the board's handle. What the frames should hold is
// worked out here from the folder's files with the content tools, the way
// the build turns them into blocks, and compared pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "content/ansi.h"
#include "content/lines.h"
#include "content/picture.h"
#include "content/render.h"
#include "content/screen.h"
#include "media/media.h"
#include "platform/fonts.h"
#include "support/host_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr auto& read_text = test_files::read_file;

std::vector<std::uint8_t> read_bytes(const fs::path& file) {
  const std::string text = read_text(file);
  return {text.begin(), text.end()};
}

// A graphics frame as the capture writes it: the pixels' DAC indices and the
// DAC widened to 8 bits, read without any of libpng's conversions.
struct IndexedFrame {
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};
};

bool read_indexed_png(const fs::path& path, IndexedFrame& frame) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
        png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
        png_get_PLTE(png, info, &colours, &count) != 0 && count == 256) {
      for (int i = 0; i < 256; ++i) {
        frame.palette[3 * i] = colours[i].red;
        frame.palette[3 * i + 1] = colours[i].green;
        frame.palette[3 * i + 2] = colours[i].blue;
      }
      frame.pixels.assign(64000, 0);
      std::vector<png_bytep> rows(200);
      for (int y = 0; y < 200; ++y) rows[y] = &frame.pixels[y * 320];
      png_read_image(png, rows.data());
      ok = true;
    }
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(file);
  return ok;
}

// The retraces of a capture: frame number to video mode and preset row scan.
struct Retrace {
  int mode;
  int preset;
  bool playing;
};


std::vector<Retrace> read_trace(const fs::path& file) {
  std::vector<Retrace> trace;
  for (const host_test::TraceLine& retrace : host_test::read_trace(file)) {
    trace.push_back({static_cast<int>(retrace.mode), static_cast<int>(retrace.preset), retrace.music == "playing"});
  }
  return trace;
}

// Runs the board build's capture tool (or the one at `program`); returns its
// exit status.
int capture(const fs::path& folder, const std::string& arguments,
            const std::string& program = BOARD_BUILD "/bbstro-capture") {
  fs::create_directories(folder / "dos");
  const std::string command = "cd '" + (folder / "dos").string() + "' && '" + program + "' --out '" +
                              (folder / "out").string() + "' " + arguments + " >/dev/null 2>'" +
                              (folder / "stderr.txt").string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr double kRefreshHz = 70.086;
// The first key ends the graphics show: by then every line has risen.
constexpr double kFirstKey = 18.0;
// Row steps of the text screen's first forward pass (top rows 0 to 19).
constexpr int kForwardSteps = 20;
constexpr int kRowStepFrames = 16;

// One capture of the whole show shared by the tests: a first run that only
// traces finds where the graphics and the text screen begin, a second run
// with the same keys writes the frames of both.
class BoardCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/bbstro-own-board-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string first_key = "--key " + std::to_string(kFirstKey) + " ";
    ASSERT_EQ(capture(folder_ / "probe", first_key + "--key 60 --seconds 90"), 0)
        << read_text(folder_ / "probe/stderr.txt");
    const auto probe = read_trace(folder_ / "probe/out/trace.jsonl");
    while (graphics_ < probe.size() && probe[graphics_].mode != 0x13) ++graphics_;
    text_ = graphics_;
    while (text_ < probe.size() && probe[text_].mode == 0x13) ++text_;
    ASSERT_LT(text_, probe.size()) << "no text screen after the graphics";
    // The second key comes after the forward pass and a little more.
    const double second_key = static_cast<double>(text_ + (kForwardSteps + 4) * kRowStepFrames) / kRefreshHz;
    const std::string frames = "--frames " + std::to_string(graphics_) + "-" + std::to_string(text_ - 1) +
                               " --frames " + std::to_string(text_) + "-" +
                               std::to_string(text_ + (kForwardSteps + 1) * kRowStepFrames);
    ASSERT_EQ(capture(folder_ / "show", first_key + "--key " + std::to_string(second_key) + " --seconds 90 " + frames),
              0)
        << read_text(folder_ / "show/stderr.txt");
    trace_ = read_trace(folder_ / "show/out/trace.jsonl");
    ASSERT_GT(trace_.size(), text_);
    ASSERT_EQ(trace_[text_].mode, 3) << "the second run went another way";
  }
  // A capture that failed above fails each test, before it reads the trace.
  void SetUp() override {
    ASSERT_GT(trace_.size(), text_ + (kForwardSteps + 1) * kRowStepFrames) << "no capture of the whole show";
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

  static fs::path frame_file(std::size_t frame) {
    char name[16];
    std::snprintf(name, sizeof name, "%06zu.png", frame);
    return folder_ / "show/out/frames" / name;
  }

  static fs::path folder_;
  static std::size_t graphics_, text_;  // the first graphics and the first text-screen retrace
  static std::vector<Retrace> trace_;
};

fs::path BoardCapture::folder_;
std::size_t BoardCapture::graphics_ = 0;
std::size_t BoardCapture::text_ = 0;
std::vector<Retrace> BoardCapture::trace_;

// The picture block the build makes from the folder's picture.png.
std::vector<std::uint8_t> board_picture() {
  const std::string png = read_text(BOARD_SOURCE "/picture.png");
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb, block;
  std::string error;
  EXPECT_TRUE(
      media::read_png_rgb_memory(png.data(), png.size(), width, height, rgb, &error, content::kLargestBoardPicture))
      << error;
  EXPECT_TRUE(content::picture_from_rgb(width, height, rgb, block, error)) << error;
  return block;
}

std::vector<std::string> board_lines() {
  std::vector<std::string> lines;
  std::string error;
  EXPECT_TRUE(content::parse_board_lines(read_text(BOARD_SOURCE "/lines.txt"), lines, error)) << error;
  return lines;
}

// The frame in which a line is laid out: the picture with one 2x2 dot for
// every lit pixel of the line's 8x8 glyphs, 26 pixels a character from x = 6
// and three pixels apart from y = 170, each dot in colour x + y; at most the
// dot store's 513 dots.
std::vector<std::uint8_t> frame_with_line(const std::vector<std::uint8_t>& picture, const std::string& line) {
  std::vector<std::uint8_t> frame(picture.begin() + content::kPixelsOffset, picture.end());
  int dots = 0;
  for (std::size_t j = 1; j <= line.size(); ++j)
    for (int column = 0; column < 8; ++column)
      for (int row = 0; row < 8; ++row) {
        const std::uint8_t glyph = pc::kFont8x8[8 * static_cast<std::uint8_t>(line[j - 1]) + row];
        if (((glyph >> (7 - column)) & 1) == 0 || dots == 513) continue;
        ++dots;
        const int x = 26 * static_cast<int>(j) + 3 * column, y = 170 + 3 * row;
        for (int k : {0, 1, 320, 321}) frame[y * 320 + x - 20 + k] = static_cast<std::uint8_t>(x + y);
      }
  return frame;
}

TEST_F(BoardCapture, EveryLineRisesOverThePicture) {
  const auto picture = board_picture();
  const auto lines = board_lines();
  ASSERT_EQ(picture.size(), content::kPictureSize);
  ASSERT_EQ(lines.size(), 13u);
  const auto palette = content::picture_palette_rgb(picture);

  std::vector<std::vector<std::uint8_t>> expected;
  for (const auto& line : lines) expected.push_back(frame_with_line(picture, line));
  std::map<std::size_t, std::size_t> laid_out;  // line -> the first frame that shows it just laid out
  std::size_t faded_in = 0;
  for (std::size_t f = graphics_; f < text_; ++f) {
    IndexedFrame frame;
    ASSERT_TRUE(read_indexed_png(frame_file(f), frame)) << frame_file(f);
    // Entry 1 is the flash colour; the rest is the picture's palette once
    // the fade is over.
    bool full_palette = true;
    for (int i = 0; i < 768; ++i)
      if (i / 3 != 1 && frame.palette[i] != palette[i]) full_palette = false;
    if (!full_palette) continue;
    if (faded_in == 0) faded_in = f;
    // Until the first line is laid out, the screen shows the picture alone.
    if (laid_out.empty() && frame.pixels != expected[0]) {
      EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), picture.begin() + content::kPixelsOffset))
          << "frame " << f << " is not the board's picture";
    }
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (!laid_out.count(k) && frame.pixels == expected[k]) laid_out[k] = f;
  }
  ASSERT_NE(faded_in, 0u) << "the picture's palette was never on the screen";
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_TRUE(laid_out.count(k)) << "line " << k + 1 << " \"" << lines[k] << "\" never shown over the picture";
  // In the order of the file.
  for (std::size_t k = 1; k < lines.size(); ++k)
    if (laid_out.count(k) && laid_out.count(k - 1)) {
      EXPECT_LT(laid_out[k - 1], laid_out[k]) << "line " << k + 1;
    }
  EXPECT_TRUE(trace_[faded_in].playing) << "the board's module plays";
}

TEST_F(BoardCapture, TheTextScreenIsTheBoardsAnsiScreen) {
  content::ScreenRows rows;
  std::string error;
  ASSERT_TRUE(content::parse_ansi_screen(read_text(BOARD_SOURCE "/screen.ans"), rows, error)) << error;
  const auto block = content::encode_screen(rows);
  ASSERT_NE(block, read_bytes(OUR_SCREEN_BLOCK)) << "the board's screen must differ from ours";
  // Half of the blink period shows blinking cells as their background alone.
  content::ScreenRows blinked = rows;
  for (auto& row : blinked)
    for (auto& cell : row)
      if (cell.attribute & 0x80) cell.character = ' ';
  const auto blinked_block = content::encode_screen(blinked);
  // 26 rows from each possible top row, as the text memory holds them.
  std::vector<std::vector<std::uint8_t>> windows[2];
  for (int top = 0; top + 26 <= content::kScreenRows; ++top) {
    windows[0].push_back(content::render_screen_rgb(block, top, 26));
    windows[1].push_back(content::render_screen_rgb(blinked_block, top, 26));
  }
  constexpr std::size_t kLine = 720 * 3;

  std::set<int> tops_seen;
  std::vector<std::size_t> unknown;  // frames that show no part of the board's screen
  for (std::size_t f = text_; f <= text_ + kForwardSteps * kRowStepFrames; ++f) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(host_test::read_png_file(frame_file(f), width, height, rgb)) << frame_file(f);
    ASSERT_EQ(width, 720);
    ASSERT_EQ(height, 400);
    const int preset = trace_[f].preset;
    ASSERT_GE(preset, 0);
    ASSERT_LE(preset, 16);
    const auto& shown = windows[(f / 16) % 2];  // a 32-retrace blink period
    int top = -1;
    for (std::size_t t = 0; t < shown.size() && top < 0; ++t)
      if (std::equal(rgb.begin(), rgb.end(), shown[t].begin() + preset * kLine)) top = static_cast<int>(t);
    if (top < 0) {
      unknown.push_back(f);
    } else {
      tops_seen.insert(top);
    }
  }
  EXPECT_TRUE(unknown.empty()) << unknown.size() << " frames, the first " << unknown.front()
                               << ", show no part of the board's screen";
  // The forward pass brings every row of the screen into view.
  std::set<int> forward;
  for (int t = 0; t < kForwardSteps; ++t) forward.insert(t);
  EXPECT_EQ(tops_seen, forward);
}

TEST_F(BoardCapture, TheCreditLineTypesTheBoardsHandle) {
  std::string handle, error;
  ASSERT_TRUE(content::parse_board_handle(read_text(BOARD_SOURCE "/handle.txt"), handle, error)) << error;
  ASSERT_NE(handle, std::string(HandleHead) + HandleSeparator + HandleTail)
      << "the board's handle must differ from ours";
  const std::string console = read_text(folder_ / "show/out/console.txt");
  // The typewriter spins - / | \ in each cell before the character stays.
  std::string typed;
  for (char ch : "Coded By " + handle) typed += std::string("-/\u2502\\") + ch;
  const std::size_t at = console.rfind("-/\u2502\\C");
  ASSERT_NE(at, std::string::npos) << console;
  EXPECT_EQ(console.substr(at, typed.size()), typed);
  EXPECT_EQ(console.substr(0, 8), "BLa BLa ");
  EXPECT_TRUE(fs::is_empty(folder_ / "show/dos")) << "no temporary file left";
}

// The board's module is carried as it is, and its length is the count of
// bytes the staging writes, compiled into the board's build.
TEST(BoardBuild, CarriesTheBoardsModuleAndStagesItsLength) {
  const auto module = read_bytes(BOARD_SOURCE "/music.hsc");
  ASSERT_FALSE(module.empty());
  // The block is the board's file under the name of its kind.
  EXPECT_EQ(read_bytes(BOARD_BUILD "/src/assets/generated/music.hsc"), module);
  const std::string size_header = read_text(BOARD_BUILD "/src/assets/generated/include/assets/music_module_size.h");
  EXPECT_NE(size_header.find("kMusicModuleSize = " + std::to_string(module.size()) + ";"), std::string::npos)
      << size_header;
  EXPECT_NE(size_header.find("kMusicModuleKind = \"hsc\";"), std::string::npos) << size_header;
  EXPECT_NE(module.size(), sizeof MusicModule) << "the board's module must differ in length from ours";
}

// The board's build is the default target, tests and all, and installs
// as ours does: the installed programs are the board's (the credit line
// types its handle), the icon is made from its picture.
TEST(BoardBuild, BuildsTheDefaultTargetAndInstallsTheBoardsShow) {
  EXPECT_TRUE(fs::exists(BOARD_BUILD "/tests/music/music_tests")) << "the tests of the default target";
  const fs::path installed = BOARD_BUILD "/install";
  for (const char* file :
       {"bin/bbstro", "bin/bbstro-capture", "share/applications/bbstro.desktop", "share/man/man6/bbstro.6.gz",
        "share/man/man6/bbstro-capture.6.gz", "share/icons/hicolor/256x256/apps/bbstro.png"})
    EXPECT_TRUE(fs::is_regular_file(installed / file)) << file;

  const auto icon = read_bytes(installed / "share/icons/hicolor/256x256/apps/bbstro.png");
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(icon, read_bytes(BOARD_BUILD "/packaging/icons/256x256/bbstro.png"));
  EXPECT_NE(icon, read_bytes(OUR_ICON)) << "the icon is made from the board's picture";

  std::string handle, error;
  ASSERT_TRUE(content::parse_board_handle(read_text(BOARD_SOURCE "/handle.txt"), handle, error)) << error;
  char pattern[] = "/tmp/bbstro-installed-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  EXPECT_EQ(capture(folder, "--key 1 --key 2 --seconds 90", (installed / "bin/bbstro-capture").string()), 0)
      << read_text(folder / "stderr.txt");
  const std::string console = read_text(folder / "out/console.txt");
  std::string typed;
  for (char ch : handle) typed += std::string("-/\u2502\\") + ch;
  EXPECT_NE(console.find(typed), std::string::npos) << console;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The lines and the picture differ from ours, so the frames above could not
// have matched the show's own content.
TEST(BoardContent, IsNotOurs) {
  const auto picture = board_picture();
  ASSERT_EQ(picture.size(), sizeof Picture);
  EXPECT_FALSE(std::equal(picture.begin() + content::kPixelsOffset, picture.end(), Picture + kPicturePixelsOffset));
  const auto lines = board_lines();
  ASSERT_EQ(lines.size(), 13u);
  int same = 0;
  for (int k = 0; k < 13; ++k)
    if (lines[k] == AdLines[k].view()) ++same;
  EXPECT_LT(same, 13);
}

}  // namespace
