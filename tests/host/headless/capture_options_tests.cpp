// The capture tool's command line: what it accepts, what it turns it into,
// and the one-line refusal of everything else.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "platform/keyboard.h"

namespace {

// One refused command line. args holds what follows the program's own name, and what is a label
// that also becomes part of the test's name, so two rows must not share one.
struct BadCase {
  const char* what;
  std::vector<std::string> args;
};

class RefusedOptions : public testing::TestWithParam<BadCase> {};

// Runs once for each row of the table below. It checks the form of the refusal but not its reason,
// so a row that is wrong in two ways would still pass if its intended check disappeared. That is
// why the rows that are not about --out itself carry a valid "--out a".
TEST_P(RefusedOptions, AreAUsageErrorOnOneLine) {
  const host::ParsedOptions parsed = host::parse_capture_options(GetParam().args);
  EXPECT_FALSE(parsed.ok);
  EXPECT_FALSE(parsed.error.empty());
  // The search covers the whole text, so even a newline at the very end of the message fails.
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  // rfind with position 0 can match only at the start, so it returns 0 or npos. This is a "starts
  // with" test that does not scan the rest of the text.
  EXPECT_EQ(parsed.error.rfind("bbstro-capture: ", 0), 0u) << parsed.error;
}

// Several rows sit just past an accepted form. "1e3" and "nan" are numbers to the C library's
// strtod but are refused here, 100000 is more than the 86400 seconds of a day, "f01" differs from
// a good key name only by its zero, and "clips/.mp4" has an extension with nothing before it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    // clang-format off
    testing::Values(BadCase{"nothing", {}}, BadCase{"no out", {"--seconds", "5"}},
                    BadCase{"out without value", {"--out"}}, BadCase{"empty out", {"--out", ""}},
                    BadCase{"out twice", {"--out", "a", "--out", "b"}},
                    BadCase{"unknown option", {"--out", "a", "--fast"}},
                    BadCase{"stray word", {"--out", "a", "extra"}},
                    BadCase{"negative key time", {"--out", "a", "--key", "-1"}},
                    BadCase{"key time not a number", {"--out", "a", "--key", "soon"}},
                    BadCase{"key time empty", {"--out", "a", "--key", ":enter"}},
                    BadCase{"unknown key", {"--out", "a", "--key", "1:shift"}},
                    BadCase{"f0", {"--out", "a", "--key", "1:f0"}},
                    BadCase{"f13", {"--out", "a", "--key", "1:f13"}},
                    BadCase{"f01", {"--out", "a", "--key", "1:f01"}},
                    BadCase{"two letters", {"--out", "a", "--key", "1:ab"}},
                    BadCase{"seconds exponent", {"--out", "a", "--seconds", "1e3"}},
                    BadCase{"seconds nan", {"--out", "a", "--seconds", "nan"}},
                    BadCase{"seconds twice", {"--out", "a", "--seconds", "1", "--seconds", "2"}},
                    BadCase{"seconds beyond a day", {"--out", "a", "--seconds", "100000"}},
                    BadCase{"frames reversed", {"--out", "a", "--frames", "9-3"}},
                    BadCase{"frames one number", {"--out", "a", "--frames", "7"}},
                    BadCase{"frames negative", {"--out", "a", "--frames", "-3-5"}},
                    BadCase{"frames open end", {"--out", "a", "--frames", "3-"}},
                    BadCase{"every zero", {"--out", "a", "--every", "0"}},
                    BadCase{"every words", {"--out", "a", "--every", "ten"}},
                    BadCase{"every missing value", {"--out", "a", "--every"}},
                    BadCase{"video missing value", {"--out", "a", "--video"}},
                    BadCase{"video without extension", {"--out", "a", "--video", "show"}},
                    BadCase{"video only an extension", {"--out", "a", "--video", "clips/.mp4"}},
                    BadCase{"video a folder", {"--out", "a", "--video", "clips/"}},
                    BadCase{"video twice", {"--out", "a", "--video", "a.mp4", "--video", "b.mp4"}}),
    // clang-format on
    [](const testing::TestParamInfo<BadCase>& param_info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "frames
      // one number" becomes "frames_one_number". The copy is needed because the label itself is
      // const.
      std::string name = param_info.param.what;
      for (char& c : name) {
        // The cast matters because isalnum is undefined for a negative value other than EOF, which
        // a plain char may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Mixes "--name value" with "--name=value" in one call. --frames is given both ways, which also
// shows that it may be repeated and adds up, whereas a second --out or --seconds is refused in the
// table above.
TEST(CaptureOptions, TakeEveryOptionInBothSpellings) {
  const host::ParsedOptions parsed = host::parse_capture_options(
      {"--out", "dir", "--seconds=12.5", "--frames", "3-5", "--frames=10-10", "--every", "7", "--key", "2.25"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const host::CaptureOptions& o = parsed.options;
  EXPECT_EQ(o.out, "dir");
  // Times are whole nanoseconds: 12.5 s is 12.5 * 1,000,000,000. The value does not fit in 32
  // bits.
  EXPECT_EQ(o.limit, 12'500'000'000);
  // An ASSERT, since the lines below index the vector and must not run if it is shorter. The
  // ranges stay in the order given, and "10-10", with equal ends, is valid although "9-3" is not.
  ASSERT_EQ(o.frames.size(), 2u);
  EXPECT_EQ(o.frames[0].first, 3u);
  EXPECT_EQ(o.frames[0].last, 5u);
  EXPECT_EQ(o.frames[1].first, 10u);
  EXPECT_EQ(o.frames[1].last, 10u);
  EXPECT_EQ(o.every, 7u);
  ASSERT_EQ(o.keys.size(), 1u);
  // "2.25" has no colon, so all of it is the time, 2,250,000,000 ns, and the key falls back to the
  // default.
  EXPECT_EQ(o.keys[0].at, 2'250'000'000);
  EXPECT_EQ(o.keys[0].ch, ' ');  // space is the default key
  EXPECT_EQ(o.keys[0].scan, pc::scan::kSpace);
}

// A host that writes no pictures (the web build's node host) takes the keys
// and the time limit as bbstro-capture does, and refuses the picture options
// under its own name, with its own usage.
TEST(CaptureOptions, AProgramWithoutPicturesRefusesThePictureOptionsUnderItsName) {
  // The second field is the pictures flag. With it false, --frames, --every and --video become
  // unknown options instead of options with a bad value.
  constexpr host::CaptureProgram kNoPictures{"bbstro-core", false};
  const host::ParsedOptions taken =
      host::parse_capture_options({"--out", "d", "--seconds", "8", "--key", "3:f1"}, kNoPictures);
  ASSERT_TRUE(taken.ok) << taken.error;
  EXPECT_EQ(taken.options.limit, 8 * pc::kNanosPerSecond);
  ASSERT_EQ(taken.options.keys.size(), 1u);
  EXPECT_EQ(taken.options.keys[0].scan, pc::scan::function_key(1));
  EXPECT_EQ(host::capture_usage(kNoPictures).find("--frames"), std::string::npos);
  // Called without a program, capture_usage describes the one that writes pictures. This shows
  // that the search above fails because of the flag and not because no usage text names --frames.
  EXPECT_NE(host::capture_usage().find("--frames"), std::string::npos);
  // In each list the option under test is at index 2, after a valid "--out d", which is what the
  // failure message prints. "--every=5" shows that the joined spelling is refused too.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--out", "d", "--frames", "1-2"}, {"--out", "d", "--every=5"}, {"--out", "d", "--video", "a.mp4"}}) {
    const host::ParsedOptions refused = host::parse_capture_options(args, kNoPictures);
    EXPECT_FALSE(refused.ok) << args[2];
    EXPECT_EQ(refused.error.rfind("bbstro-core: unknown option", 0), 0u) << refused.error;
    EXPECT_NE(refused.error.find(host::capture_usage(kNoPictures)), std::string::npos) << refused.error;
  }
}

// --help has a line for every option the program takes, and none for one it
// refuses: each option named at the start of a help line is tried on the
// parser, with a value where its line shows one.
TEST(CaptureOptions, HelpListsExactlyTheOptionsTheProgramTakes) {
  constexpr host::CaptureProgram kNoPictures{"bbstro-core", false};
  // Each value is one the option accepts, so when the parser refuses a pair the option itself must
  // be the cause.
  const std::map<std::string, std::string> kValue = {{"--out", "d"},      {"--key", "3:f1"}, {"--seconds", "8"},
                                                     {"--frames", "1-2"}, {"--every", "5"},  {"--video", "a.mp4"}};
  for (const host::CaptureProgram& program : {host::kCaptureProgram, kNoPictures}) {
    const std::string help = host::capture_help(program);
    EXPECT_EQ(help.rfind(host::capture_usage(program), 0), 0u) << help;
    std::set<std::string> listed;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      // Takes the option's name out of a help line. In "  --out DIR" the next space is at 7, so
      // substr(2, 5) gives "--out". With no further space the length becomes huge and substr stops
      // at the end of the line.
      if (line.rfind("  --", 0) == 0) listed.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    for (const auto& [option, value] : kValue) {
      // --out is tried alone because giving it twice is an error. The others need it beside them,
      // since a command line without --out is refused.
      const host::ParsedOptions parsed =
          host::parse_capture_options(option == "--out" ? std::vector<std::string>{option, value}
                                                        : std::vector<std::string>{"--out", "d", option, value},
                                      program);
      // Compares two truths, so it fails both for an option that is accepted but not listed and
      // for one that is listed but refused.
      EXPECT_EQ(parsed.ok, listed.count(option) == 1) << program.name << " " << option << ": " << parsed.error;
    }
    // The loop above tries only the options in kValue, so this count is what catches an extra line
    // in the help. --help is not among the six or three, so it has to appear in some other form
    // than a "  --" line.
    EXPECT_EQ(listed.size(), program.pictures ? 6u : 3u) << help;
    EXPECT_NE(help.find("--help"), std::string::npos);
    EXPECT_NE(help.find("124"), std::string::npos) << "the exit statuses";
  }
}

TEST(CaptureOptions, TakeAVideoFileWithAnyExtension) {
  // "a.b.mkv" has two dots, and the name must come through whole, as must the folder in
  // "out/clip.webm".
  for (const std::string file : {"show.mp4", "out/clip.webm", "a.b.mkv"}) {
    const host::ParsedOptions parsed = host::parse_capture_options({"--out", "x", "--video", file});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.video, file);
  }
  EXPECT_TRUE(host::parse_capture_options({"--out", "x"}).options.video.empty());
}

// An every of 0 means the option was not given. It cannot be confused with a user's value, because
// "--every 0" is refused.
TEST(CaptureOptions, DefaultToTenMinutesAndNoFrames) {
  const host::ParsedOptions parsed = host::parse_capture_options({"--out", "x"});
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.options.limit, 600 * pc::kNanosPerSecond);
  EXPECT_TRUE(parsed.options.frames.empty());
  EXPECT_EQ(parsed.options.every, 0u);
  EXPECT_TRUE(parsed.options.keys.empty());
}

// Needs a stable sort. The keys arrive as b, a, c, z at 5, 1, 5 and 0 seconds; z and a move to the
// front, and b must stay before c because both are at 5. An unstable sort could give "zacb".
TEST(CaptureOptions, SortKeysByTimeKeepingTheOrderOfEqualTimes) {
  const host::ParsedOptions parsed =
      host::parse_capture_options({"--out", "x", "--key", "5:b", "--key", "1:a", "--key", "5:c", "--key", "0:z"});
  ASSERT_TRUE(parsed.ok);
  std::string order;
  for (const auto& k : parsed.options.keys) order.push_back(static_cast<char>(k.ch));
  EXPECT_EQ(order, "zabc");
}

// The expected result of one key name. A key that types no character has ch 0 and is told by its
// scan code alone; ctrl-break has 0 in both and is told only by its flag.
struct KeyCase {
  const char* name;
  std::uint8_t ch, scan;
  bool ctrl_break;
};

class KeyNames : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyNames, TypeTheBiosCodes) {
  host::TimedKey key;
  ASSERT_TRUE(host::parse_key_name(GetParam().name, key));
  EXPECT_EQ(key.ch, GetParam().ch);
  EXPECT_EQ(key.scan, GetParam().scan);
  EXPECT_EQ(key.ctrl_break, GetParam().ctrl_break);
}

// The rows cover places where a simple formula would go wrong. "z" and "Z" share scan code 0x2C
// and differ only in ch, "0" comes after "9" and not before "1", and f11 is 0x85 although f1 to
// f10 run from 0x3B to 0x44.
INSTANTIATE_TEST_SUITE_P(Table, KeyNames,
                         testing::Values(KeyCase{"space", 0x20, 0x39, false}, KeyCase{"enter", 0x0D, 0x1C, false},
                                         KeyCase{"esc", 0x1B, 0x01, false}, KeyCase{"a", 'a', 0x1E, false},
                                         KeyCase{"q", 'q', 0x10, false}, KeyCase{"m", 'm', 0x32, false},
                                         KeyCase{"z", 'z', 0x2C, false}, KeyCase{"Z", 'Z', 0x2C, false},
                                         KeyCase{"1", '1', 0x02, false}, KeyCase{"9", '9', 0x0A, false},
                                         KeyCase{"0", '0', 0x0B, false}, KeyCase{"up", 0, 0x48, false},
                                         KeyCase{"down", 0, 0x50, false}, KeyCase{"left", 0, 0x4B, false},
                                         KeyCase{"right", 0, 0x4D, false}, KeyCase{"f1", 0, 0x3B, false},
                                         KeyCase{"f10", 0, 0x44, false}, KeyCase{"f11", 0, 0x85, false},
                                         KeyCase{"f12", 0, 0x86, false}, KeyCase{"ctrl-break", 0, 0, true}));

}  // namespace
