// A board's files through the bbstro-content commands the build runs on
// them: a bad file ends the command with status 1 and one line on stderr that
// names the file and the fault, and the output file is gone, even one an
// earlier run left; good files make their output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bundle/content_bundle.h"
#include "media/media.h"
#include "music/module_kinds.h"
#include "support/test_files.h"
#include "support/tiny_modules.h"

namespace {

namespace fs = std::filesystem;

constexpr auto& read_text = test_files::read_file;

constexpr auto& write_text = test_files::write_file;

// A picture of the given size with something in it to quantise.
std::string png_bytes(const fs::path& scratch, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  if (!media::write_rgb_png(scratch.string(), width, height, rgb.data())) return {};
  return read_text(scratch);
}

std::uint32_t crc32_of(const std::string& bytes, std::size_t from, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void put_be32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// A well-formed PNG whose header claims width x height: the pixels that
// follow are far too few, and a reader that believed the header would try
// to allocate it all.
std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height) {
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  put_be32(png, 29, crc32_of(png, 12, 17));  // the IHDR chunk's type and data
  return png;
}

// A SAUCE record for a character (ANSI) file of the given width, or of
// another data type.
std::string sauce(int width, int data_type = 1) {
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  for (std::size_t i = 90; i < 128; ++i) record[i] = 0;
  record[94] = static_cast<char>(data_type);
  record[95] = 1;  // ANSI
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  return "\x1a" + record;
}

std::string rows_of(int count, const std::string& row) {
  std::string text;
  for (int i = 0; i < count; ++i) text += row + "\r\n";
  return text;
}

const char* const kGoodLines =
    "TiDE PooL\nSySoP: KeLP\n  56k V.90\n 2 NoDeZ\nFiDo + QWK\nANSi ArT\nDooRZ\nNo RaTioZ\n"
    "No LaMeRZ\nOPeN 24/7\n\"  ReeF  \"\n207-555-0163\n207-555-0191\n";
const char* const kGoodHandle = "TiDE/iNK\n";

std::string with_line(int number, const std::string& replacement) {
  std::string lines = kGoodLines;
  std::size_t at = 0;
  for (int n = 1; n < number; ++n) at = lines.find('\n', at) + 1;
  lines.replace(at, lines.find('\n', at) - at, replacement);
  return lines;
}

std::string first_lines(int count) {
  const std::string lines = kGoodLines;
  std::size_t end = 0;
  for (int n = 0; n < count; ++n) end = lines.find('\n', end) + 1;
  return lines.substr(0, end);
}

std::string module_bytes() { return read_text(BOARD_SOURCE "/music.hsc"); }

std::string module_with(std::size_t offset, std::uint8_t value) {
  std::string module = module_bytes();
  module[offset] = static_cast<char>(value);
  return module;
}

// Our own tune (assets/tune.txt) as the build compiles it, with the order
// entries changed: {entry, value}, ...
std::string our_tune_with(std::initializer_list<std::pair<std::size_t, std::uint8_t>> entries) {
  char pattern[] = "/tmp/bbstro-tune-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const fs::path folder = pattern, module = folder / "tune.hsc";
  const std::string command = "'" BBSTRO_CONTENT_PATH "' tune '" OUR_TUNE_SOURCE "' '" + module.string() + "'";
  std::string bytes = std::system(command.c_str()) == 0 ? read_text(module) : std::string();
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (bytes.size() < 1536 + 51) return {};
  for (const auto& [entry, value] : entries) bytes[1536 + entry] = static_cast<char>(value);
  return bytes;
}

// The first bytes of a real program: the content tool's own.
std::string program_start() { return read_text(BBSTRO_CONTENT_PATH).substr(0, 256); }

enum class Input { picture, screen, module, lines, handle };

struct BadFile {
  const char* name;
  Input input;
  std::string bytes;
  const char* fault;  // what the message must say about it
};

class BadBoardFile : public ::testing::TestWithParam<BadFile> {};

struct CommandRun {
  int status;
  std::string errors;
};

// Runs bbstro-content with the arguments, its stderr into a file.
CommandRun run_content(const fs::path& folder, const std::string& arguments) {
  const fs::path errors = folder / "stderr.txt";
  const std::string command = "'" BBSTRO_CONTENT_PATH "' " + arguments + " 2>'" + errors.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(errors)};
}

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/bbstro-board-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The command the build runs for the input, on the given file, writing out.
std::string command_for(Input input, const fs::path& file, const fs::path& folder, const fs::path& out) {
  const std::string quoted = "'" + file.string() + "'", to = " '" + out.string() + "'";
  switch (input) {
    case Input::picture:
      return "board-picture " + quoted + to;
    case Input::screen:
      return "board-screen " + quoted + to;
    case Input::module:
      return "board-module " + quoted + to;
    case Input::lines:
      return "ad-lines board-lines " + quoted + " board-handle '" + (folder / "handle.txt").string() + "'" + to;
    case Input::handle:
      return "ad-lines board-lines '" + (folder / "lines.txt").string() + "' board-handle " + quoted + to;
  }
  return {};
}

const char* file_name_of(Input input) {
  switch (input) {
    case Input::picture:
      return "picture.png";
    case Input::screen:
      return "screen.ans";
    case Input::module:
      return "music.hsc";
    case Input::lines:
      return "lines.txt";
    case Input::handle:
      return "handle.txt";
  }
  return "";
}

// With BBSTRO_BAD_CONTENT_OUT=DIR set, each case also leaves its file and
// the command's line in DIR/<case>/: the file under its own name, and in
// line.txt the line as it names a file given by its name alone ("FILE:
// message"). The board maker's test (tests/web/maker_test.py) gives the page
// the same files and expects the same lines.
void share_case(const BadFile& c, const std::string& errors, const fs::path& file) {
  const char* out = std::getenv("BBSTRO_BAD_CONTENT_OUT");
  if (out == nullptr || *out == '\0') return;
  const fs::path folder = fs::path(out) / c.name;
  fs::create_directories(folder);
  write_text(folder / file.filename(), c.bytes);
  const std::string prefix = "bbstro-content: " + file.string() + ": ";
  ASSERT_EQ(errors.rfind(prefix, 0), 0u) << errors;
  write_text(folder / "line.txt", file.filename().string() + ": " + errors.substr(prefix.size()));
}

TEST_P(BadBoardFile, IsOneErrorNamingTheFileAndNoOutput) {
  const BadFile& c = GetParam();
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path& folder = scratch.path();
  write_text(folder / "lines.txt", kGoodLines);
  write_text(folder / "handle.txt", kGoodHandle);
  const fs::path file = folder / file_name_of(c.input);
  write_text(file, c.bytes);
  const fs::path out = folder / "out.bin";
  write_text(out, "left by an earlier run");

  const CommandRun run = run_content(folder, command_for(c.input, file, folder, out));
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.errors.empty());
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_EQ(run.errors.rfind("bbstro-content: " + file.string() + ": ", 0), 0u) << run.errors;
  EXPECT_NE(run.errors.find(c.fault), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(out)) << "the output of an earlier run is left";
  EXPECT_FALSE(fs::exists(out.string() + ".partial"));
  share_case(c, run.errors, file);
}

std::vector<BadFile> bad_files() {
  ScratchFolder scratch;
  const fs::path png = scratch.path() / "p.png";
  const std::string good_png = png_bytes(png, 320, 200);
  std::vector<BadFile> cases = {
      {"PictureNarrowerThanTheScreen", Input::picture, png_bytes(png, 319, 240),
       "319 x 240 pixels, smaller than 320 x 200"},
      {"PictureLowerThanTheScreen", Input::picture, png_bytes(png, 400, 199),
       "400 x 199 pixels, smaller than 320 x 200"},
      {"PictureThatIsNoPng", Input::picture, "GIF89a\x40\x01\xc8\x00", "not a picture this tool reads"},
      {"PictureCutOff", Input::picture, good_png.substr(0, good_png.size() / 2), "not a picture this tool reads"},
      {"EmptyPicture", Input::picture, "", "not a picture this tool reads"},
      {"PictureClaimingMillionsOfPixels", Input::picture, png_claiming(good_png, 60000, 60000),
       "60000 x 60000 pixels, more than"},
      {"ScreenWiderThanEightyColumns", Input::screen, rows_of(3, "ok") + std::string(81, 'x') + "\r\n",
       "line 4: more than 80 columns"},
      {"ScreenCursorPlacedPastColumnEighty", Input::screen, "\x1b[2;79Habc", "line 1: more than 80 columns"},
      {"ScreenWhoseSauceSaysWider", Input::screen, "wide art\r\n" + sauce(132), "SAUCE record says 132 columns"},
      {"ScreenThatIsBinaryText", Input::screen, "\x41\x07\x42\x07" + sauce(160, 5), "binary text"},
      {"ScreenLongerThanFortyOneRows", Input::screen, rows_of(41, "row") + "row 42", "line 42: content in row 42"},
      {"ScreenMovedBelowTheLastRow", Input::screen, "top\x1b[45;1Hbelow", "content in row 45"},
      {"ScreenErasedInColourBelowTheLastRow", Input::screen, "top\x1b[45;1H\x1b[44m\x1b[K",
       "line 1: content in row 45"},
      {"ScreenWithCutOffEscape", Input::screen, "text\x1b[1;3", "escape sequence is cut off"},
      // Not text at all: a picture or a program given as the screen, which
      // the ANSI reader alone would cut at its first Ctrl-Z and take.
      {"ScreenThatIsAPng", Input::screen, good_png, "not an ANSI text file (it starts like a PNG picture)"},
      {"ScreenThatIsAJpeg", Input::screen, std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(200, '\x7f'),
       "not an ANSI text file (it starts like a JPEG picture)"},
      {"ScreenThatIsAProgram", Input::screen, program_start(),
       "not an ANSI text file (it starts like a Linux or Unix program)"},
      {"ScreenThatIsADosProgram", Input::screen, std::string("MZ\x90\0\x03\0\0\0\x04\0", 10) + std::string(54, '\0'),
       "not an ANSI text file (it starts like a DOS or Windows program)"},
      {"ScreenWithANulByte", Input::screen, rows_of(2, "ok") + std::string("\0\0", 2) + "\x1a" + sauce(80).substr(1),
       "not an ANSI text file (it holds a NUL byte at offset 8, before any Ctrl-Z)"},
      {"LinesThatAreAGif", Input::lines, "GIF89a\x40\x01\xc8\x00",
       "not an ANSI text file (it starts like a GIF picture)"},
      {"LinesThatAreAZip", Input::lines, std::string("PK\x03\x04\x14\0\0\0", 8) + kGoodLines,
       "not an ANSI text file (it starts like a zip archive)"},
      {"HandleThatIsAPng", Input::handle, good_png, "not an ANSI text file (it starts like a PNG picture)"},
      {"HandleWithANulByte", Input::handle, std::string("TiDE\0iNK", 8),
       "not an ANSI text file (it holds a NUL byte at offset 4"},
      {"ModuleTooShortToLoad", Input::module, std::string(100, '\0'),
       "module is 100 bytes, not 2739 to 59188 (one to fifty patterns)"},
      {"ModuleLongerThanFiftyPatterns", Input::module, std::string(60000, '\0'), "60000 bytes, not 2739 to 59188"},
      {"ModuleWhoseOrderPlaysNothing", Input::module, std::string(3000, '\xff'), "the order list plays no pattern"},
      {"ModuleOrderingAPatternItLacks", Input::module, module_with(1536, 40), "order entry 0 plays pattern 40"},
      // Entry 1 jumps to entry 5, whose value the player then plays as the
      // pattern: our tune has seven.
      {"ModuleJumpingToAPatternItLacks", Input::module, our_tune_with({{1, 0x85}, {5, 40}}),
       "order entry 1 jumps to entry 5, which plays pattern 40 of 7"},
      {"ModuleWithABadNote", Input::module, module_with(1587, 120), "pattern 0 row 0 channel 0: note byte 120"},
      {"LineOfThirteenCharacters", Input::lines, with_line(5, "FiDo + QWK 22"), "line 5: 13 characters, more than 12"},
      {"LongLineInQuotes", Input::lines, with_line(2, "\"  SySoP: KeLP\""), "line 2: 13 characters, more than 12"},
      {"LineWithATab", Input::lines, with_line(3, "56k\tV.90"), "line 3: character 9 is not printable ASCII"},
      {"LineInUtf8", Input::lines, with_line(7, "D\xc3\xa9ooRZ"), "line 7: character 195 is not printable ASCII"},
      {"LineWithDelete", Input::lines, with_line(13, "207-555-019\x7f"), "line 13: character 127"},
      {"TwelveLines", Input::lines, first_lines(12), "12 lines, not 13"},
      {"FourteenLines", Input::lines, std::string(kGoodLines) + "one more\n", "14 lines, not 13"},
      {"NoLines", Input::lines, "", "0 lines, not 13"},
      {"HandleOfSevenCharacters", Input::handle, "TiDE/iN\n", "7 characters, not 8"},
      {"HandleOfNineCharacters", Input::handle, "TiDE/iNKS", "9 characters, not 8"},
      {"HandleOnTwoLines", Input::handle, "TiDE/iNK\nsysop\n", "more than one line"},
      {"HandleWithLatin1", Input::handle, "TiD\xc9/iNK", "character 201 is not printable ASCII"},
      {"EmptyHandle", Input::handle, "", "empty"},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBoardFile, ::testing::ValuesIn(bad_files()),
                         [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

TEST(BoardFile, ThatIsMissingIsNamed) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  write_text(folder / "handle.txt", kGoodHandle);
  const fs::path out = folder / "out.bin";
  for (Input input : {Input::picture, Input::screen, Input::module, Input::lines}) {
    const fs::path file = folder / file_name_of(input);
    const CommandRun run = run_content(folder, command_for(input, file, folder, out));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "bbstro-content: cannot read " + file.string() + "\n");
    EXPECT_FALSE(fs::exists(out));
  }
}

// A file larger than a board's file of its kind may be (100,000,000 bytes
// for the picture, 1,000,000 for the others) is refused by its size, before
// it is read: a sparse gigabyte costs the command nothing.
TEST(BoardFile, OfAGigabyteIsRefusedByItsSize) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  write_text(folder / "lines.txt", kGoodLines);
  write_text(folder / "handle.txt", kGoodHandle);
  const fs::path out = folder / "out.bin";
  constexpr std::uintmax_t kGigabyte = 1u << 30;
  for (Input input : {Input::picture, Input::screen, Input::module, Input::lines, Input::handle}) {
    const fs::path file = folder / file_name_of(input);
    const std::string kept = fs::exists(file) ? read_text(file) : std::string();
    write_text(file, "");
    fs::resize_file(file, kGigabyte);
    write_text(out, "left by an earlier run");
    const CommandRun run = run_content(folder, command_for(input, file, folder, out));
    EXPECT_EQ(run.status, 1) << file_name_of(input);
    const std::string largest = input == Input::picture ? "100000000" : "1000000";
    EXPECT_EQ(run.errors, "bbstro-content: " + file.string() + ": 1073741824 bytes, more than the " + largest +
                              " bytes a board's file may have\n");
    EXPECT_FALSE(fs::exists(out)) << file_name_of(input);
    write_text(file, kept);
  }
}

// The text files' limit is a million bytes: one more is refused, and a
// million bytes of screen that only moves the cursor are read through.
TEST(BoardFile, OfTextIsReadUpToAMillionBytes) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  const fs::path file = folder / "screen.ans", out = folder / "out.bin";
  std::string moves;
  while (moves.size() + 6 <= 1'000'000) moves += "\x1b[1;1H";
  write_text(file, moves + std::string(1'000'000 - moves.size(), ' '));
  CommandRun run = run_content(folder, command_for(Input::screen, file, folder, out));
  EXPECT_EQ(run.status, 0) << run.errors;
  write_text(file, moves + std::string(1'000'001 - moves.size(), ' '));
  run = run_content(folder, command_for(Input::screen, file, folder, out));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "bbstro-content: " + file.string() +
                            ": 1000001 bytes, more than the 1000000 bytes a board's file may have\n");
}

// The same commands take good files, so what the table refuses is the fault
// it names and not the way the command was called.
TEST(BoardFile, GoodFilesMakeTheirOutput) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  write_text(folder / "lines.txt", kGoodLines);
  write_text(folder / "handle.txt", kGoodHandle);
  write_text(folder / "music.hsc", module_bytes());
  png_bytes(folder / "picture.png", 640, 480);
  write_text(folder / "screen.ans", "\x1b[1;33mTiDE PooL\x1b[0m\r\n" + std::string(80, '-') + "\r\n" + sauce(80));
  const struct {
    Input input;
    std::size_t size;  // of the output; 0: not known beforehand
  } goods[] = {{Input::picture, 64778}, {Input::screen, 0}, {Input::module, module_bytes().size()}, {Input::lines, 0}};
  for (const auto& good : goods) {
    const fs::path out = folder / (std::string("out-") + file_name_of(good.input));
    const CommandRun run =
        run_content(folder, command_for(good.input, folder / file_name_of(good.input), folder, out));
    EXPECT_EQ(run.status, 0) << file_name_of(good.input) << ": " << run.errors;
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(fs::exists(out)) << file_name_of(good.input);
    if (good.size != 0) {
      EXPECT_EQ(fs::file_size(out), good.size) << file_name_of(good.input);
    }
  }
  EXPECT_EQ(read_text(folder / "out-music.hsc"), module_bytes());
  EXPECT_NE(read_text(folder / "out-lines.txt").find("\"  ReeF  \""), std::string::npos);
}

// A board may give its lines and leave the handle ours, or the other way
// round: each is read by its own rules, for the show's C++ and for the
// page's bundle alike.
TEST(BoardFile, LinesOrHandleAloneTakeOursForTheOther) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  write_text(folder / "lines.txt", kGoodLines);
  write_text(folder / "handle.txt", kGoodHandle);
  const std::string our_lines = "'" OUR_ASSETS "/ad-lines.txt'", our_handle = "'" OUR_ASSETS "/handle.txt'";
  const std::string lines = "'" + (folder / "lines.txt").string() + "'";
  const std::string handle = "'" + (folder / "handle.txt").string() + "'";
  const std::string blocks = "'" OUR_BLOCKS "/picture.rix' '" OUR_BLOCKS "/text-screen.bin' '" OUR_BLOCKS
                             "/tune.hsc' ";
  const struct {
    const char* what;
    std::string lines_and_handle;
    const char* expected;  // in the written C++
  } mixes[] = {
      {"the board's lines, our handle", "board-lines " + lines + " handle " + our_handle, "\"  ReeF  \""},
      {"our lines, the board's handle", "lines " + our_lines + " board-handle " + handle, "\"TiDE\""},
  };
  for (const auto& mix : mixes) {
    const fs::path out = folder / "out.cpp";
    CommandRun run = run_content(folder, "ad-lines " + mix.lines_and_handle + " '" + out.string() + "'");
    EXPECT_EQ(run.status, 0) << mix.what << ": " << run.errors;
    EXPECT_NE(read_text(out).find(mix.expected), std::string::npos) << mix.what;
    const fs::path bundle = folder / "content.bundle";
    run = run_content(folder, "bundle " + blocks + mix.lines_and_handle + " '" + bundle.string() + "'");
    EXPECT_EQ(run.status, 0) << mix.what << ": " << run.errors;
    EXPECT_TRUE(fs::exists(bundle)) << mix.what;
  }
  // A block the page would refuse is refused here, naming its file, and no
  // bundle is left behind.
  std::string picture = read_text(OUR_BLOCKS "/picture.rix");
  ASSERT_EQ(picture.size(), 64778u);
  picture[778 + 320 + 2] = 3;
  write_text(folder / "picture.rix", picture);
  const fs::path refused_bundle = folder / "refused.bundle";
  const CommandRun bad = run_content(folder, "bundle '" + (folder / "picture.rix").string() +
                                                 "' '" OUR_BLOCKS "/text-screen.bin' '" OUR_BLOCKS "/tune.hsc' " +
                                                 mixes[0].lines_and_handle + " '" + refused_bundle.string() + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.errors, "bbstro-content: " + (folder / "picture.rix").string() + ": pixel (2, 1) uses index 3\n");
  EXPECT_FALSE(fs::exists(refused_bundle));
  // Each is still held to its own rules: our handle file is no board's.
  const CommandRun run = run_content(folder, "ad-lines board-lines " + lines + " board-handle " + our_handle + " '" +
                                                 (folder / "refused.cpp").string() + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors.rfind("bbstro-content: " OUR_ASSETS "/handle.txt: ", 0), 0u) << run.errors;
  EXPECT_FALSE(fs::exists(folder / "refused.cpp"));
}

// A board's music of any carried kind: board-module takes the kind from the
// file's extension, in the case the sysop gave it, checks the module by it
// and copies it; the bundle carries the kind of its module's file. A name of
// no kind is refused naming the kinds, a module its kind's player does not
// load with the check's line, each naming the file.
TEST(BoardModule, OfAnyKindIsCheckedByItsExtension) {
  ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  const std::string imf = tiny_modules::imf();
  const struct {
    const char* name;
    std::string bytes;
    std::string fault;  // "" when taken
  } cases[] = {
      {"music.imf", imf, ""},
      {"music.IMF", imf, ""},
      {"music.wlf", imf, ""},
      {"music.hsc", module_bytes(), ""},
      {"music.mod", imf, ".mod is not a kind of music the show plays (" + module_kind_list() + ")"},
      {"music", imf, "a music file's name ends in its kind's extension (" + module_kind_list() + ")"},
      {"music.rad", imf, "is not a module AdPlug's Reality AdLib Tracker player loads"},
      {"music.d00", module_bytes(),
       ".d00 is a kind AdPlug plays that the show leaves out: AdPlug's player for it is not safe on a damaged file"},
      {"music.ksm", imf,
       ".ksm is a kind AdPlug plays that the show leaves out: its player needs the instrument file "
       "insts.dat beside it"},
      {"music.raw", imf, "is not a module AdPlug's Raw AdLib Capture player loads"},
      {"music.imf.hsc", imf,
       "module is " + std::to_string(imf.size()) + " bytes, not 2739 to 59188 (one to fifty patterns)"},
  };
  for (const auto& c : cases) {
    const fs::path file = folder / c.name, out = folder / "out.bin";
    write_text(file, c.bytes);
    write_text(out, "left by an earlier run");
    const CommandRun run = run_content(folder, "board-module '" + file.string() + "' '" + out.string() + "'");
    if (c.fault.empty()) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
      EXPECT_EQ(read_text(out), c.bytes) << c.name;
    } else {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.errors, "bbstro-content: " + file.string() + ": " + c.fault + "\n") << c.name;
      EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    fs::remove(file);
  }

  // The module's kind in the bundle is its file's extension.
  write_text(folder / "lines.txt", kGoodLines);
  write_text(folder / "handle.txt", kGoodHandle);
  write_text(folder / "music.imf", imf);
  const fs::path bundle = folder / "content.bundle";
  const CommandRun run =
      run_content(folder, "bundle '" OUR_BLOCKS "/picture.rix' '" OUR_BLOCKS "/text-screen.bin' '" +
                              (folder / "music.imf").string() + "' board-lines '" + (folder / "lines.txt").string() +
                              "' board-handle '" + (folder / "handle.txt").string() + "' '" + bundle.string() + "'");
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string bytes = read_text(bundle);
  content::ContentView view;
  std::string error;
  ASSERT_TRUE(
      content::read_content_bundle(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), view, error))
      << error;
  EXPECT_EQ(view.module_kind->extension, "imf");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.module), view.module_size), imf);
}

}  // namespace
