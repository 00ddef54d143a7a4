// The tune compiler and the module check: the cells and bytes the compiler
// writes, the sources it refuses, and the faults the check finds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/tune.h"

namespace {

// A whole source: channel names, pattern 0 as given, patterns 1 to 6 empty.
std::string source(const std::string& pattern0, const std::string& order = "order 0 1\n") {
  // Only channels 0 and 8 get names here, which is why a line for "bass" counts as an unknown word
  // in the refusal test.
  std::string text = "channel 0 lead\nchannel 8 hat\npattern 0\n" + pattern0 + "\n";
  // Declaring six empty patterns makes seven in all, so the default order can name pattern 1, and
  // 7 is the first order entry out of range.
  for (int p = 1; p <= 6; ++p) text += "pattern " + std::to_string(p) + "\n";
  return text + order;
}

std::vector<std::uint8_t> compile(const std::string& text) {
  std::vector<std::uint8_t> module;
  std::string error;
  // EXPECT and not ASSERT, as a function that returns a value cannot use ASSERT: a refusal is
  // reported with the compiler's message and the caller goes on.
  EXPECT_TRUE(content::compile_tune(text, module, error)) << error;
  return module;
}

// Cells lie row by row, nine channels to a row, two bytes to a cell with the note first. Row 4 of
// channel 0 is thus (4 * 9 + 0) * 2 = 72 bytes into its pattern.
std::uint8_t note_at(const std::vector<std::uint8_t>& m, int pattern, int row, int channel) {
  return m[kHscHeaderBytes + pattern * kHscPatternBytes + (row * 9 + channel) * 2];
}
std::uint8_t effect_at(const std::vector<std::uint8_t>& m, int pattern, int row, int channel) {
  return m[kHscHeaderBytes + pattern * kHscPatternBytes + (row * 9 + channel) * 2 + 1];
}

TEST(TuneCompiler, PlacesNotesLengthsRepeatsAndEffectsInTheCells) {
  // The lead's lengths must add up to 64 rows: c0 takes row 0, b7 rows 1 to 3, the key off 4 to 7,
  // the group twice three rows 8 to 13, and the rest the last 50. The bar takes no row.
  const auto m = compile(source("lead c0 b7:3/1F off:4 [a4:2 g#4]*2 | .:50\nhat [c6:4]*16"));
  // Fatal, so that the reads below stay inside the module.
  ASSERT_EQ(m.size(), 9653u);                       // seven patterns and two bytes of padding
  EXPECT_EQ(note_at(m, 0, 0, 0), 1);                // C of octave 0
  // A note byte is octave * 12 + semitone + 1, which leaves 0 for a cell without a note; the
  // highest is 96.
  EXPECT_EQ(note_at(m, 0, 1, 0), 7 * 12 + 11 + 1);  // B of octave 7: the highest note
  EXPECT_EQ(effect_at(m, 0, 1, 0), 0x1F);
  EXPECT_EQ(note_at(m, 0, 2, 0), 0);    // held
  EXPECT_EQ(note_at(m, 0, 4, 0), 127);  // key off
  EXPECT_EQ(note_at(m, 0, 8, 0), 4 * 12 + 9 + 1);
  EXPECT_EQ(note_at(m, 0, 10, 0), 4 * 12 + 8 + 1);
  EXPECT_EQ(note_at(m, 0, 11, 0), 4 * 12 + 9 + 1);  // the group again
  // The sixteenth c6 starts at row 15 * 4 = 60 and is held to the end of the pattern.
  EXPECT_EQ(note_at(m, 0, 60, 8), 6 * 12 + 1);
  EXPECT_EQ(note_at(m, 0, 61, 8), 0);
  EXPECT_EQ(m[kHscOrderOffset], 0);
  EXPECT_EQ(m[kHscOrderOffset + 1], 1);
  EXPECT_EQ(m[kHscOrderOffset + 2], 0xFF);  // the song ends and loops
}

TEST(TuneCompiler, HoldsTheWrittenPatternsAndUpToTwoBytesOfPadding) {
  const struct {
    int patterns;
    // A pattern is 64 * 9 * 2 = 1152 bytes, so 3 patterns to 7 adds 4608. At 50 the same step
    // would give 59189, but there the padding is one byte, not two.
    std::size_t bytes;
  } cases[] = {{1, 2741}, {3, 5045}, {7, 9653}, {50, 59188}};
  for (const auto& c : cases) {
    std::string text = "channel 0 lead\n";
    for (int p = 0; p < c.patterns; ++p) text += "pattern " + std::to_string(p) + "\n";
    // The order plays the last pattern, the highest number it may name.
    text += "order " + std::to_string(c.patterns - 1) + "\n";
    const auto m = compile(text);
    EXPECT_EQ(m.size(), c.bytes) << c.patterns << " patterns";
    EXPECT_TRUE(content::adplug_loads_module(m)) << c.patterns << " patterns";
  }
}

TEST(TuneCompiler, WritesInstrumentBytesWhereThePlayerReadsThem) {
  const auto m = compile(
      "instrument 5 x\n"
      "  carrier mult=3 level=10 attack=15 decay=2 sustain=4 release=6 hold=1 vibrato=1 tremolo=1 ksr=1 wave=2\n"
      "  modulator mult=1 level=63 attack=1 decay=9 sustain=8 release=7 wave=1\n"
      "  voice feedback=5 additive=1 finetune=3\n" +
      source(""));
  // Carrier and modulator alternate, carrier first. F3 is the four carrier flags over mult 3, F2
  // is attack 15 over decay 2, 46 is sustain 4 over release 6. 0B is feedback 5 shifted up one
  // with the additive bit below, and 30 holds the fine tune in its high half.
  const std::uint8_t expected[12] = {0xF3, 0x01, 10, 63, 0xF2, 0x19, 0x46, 0x87, 0x0B, 2, 1, 0x30};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[5 * 12 + i], expected[i]) << "byte " << i;
}

TEST(TuneCompiler, RefusesBrokenSources) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a channel of 63 rows", source("lead c4:63")},
      {"a channel of 65 rows", source("lead c4:65")},
      {"octave 8", source("lead c8:64")},
      {"a note name", source("lead h4:64")},
      {"an unclosed group", source("lead [c4:32")},
      {"an unknown word", source("bass c4:64")},
      {"pattern 1 missing between 0 and 2", "channel 0 lead\npattern 0\npattern 2\norder 0\n"},
      {"pattern 50", source("") + "pattern 50\n"},
      {"an order entry of 7 with patterns 0 to 6", source("", "order 0 7\n")},
      {"no pattern at all", "channel 0 lead\norder 0\n"},
      {"no order", source("", "")},
      {"a level of 64", "instrument 0 x\n carrier level=64\n" + source("")},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> module;
    std::string error;
    EXPECT_FALSE(content::compile_tune(c.text, module, error)) << c.name;
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ModuleCheck, FindsEachFaultInASmallChangeToAValidModule) {
  const auto valid = compile(source("lead c4:64"));
  // The start must be free of faults, or a fault found below might not come from the case's own
  // change.
  ASSERT_TRUE(content::check_module(valid).empty());
  // Row 10, channel 4 of pattern 3, which the order 0 1 does not play: the check must look at
  // cells in unplayed patterns too.
  const auto cell = kHscHeaderBytes + 3 * kHscPatternBytes + (10 * 9 + 4) * 2;
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    // Part of the first fault reported. In the order cases the high bit marks a jump and the low
    // bits its target: 0x85 jumps to entry 5, and 0x81 read as a pattern is 129.
    const char* fault;
  } cases[] = {
      // clang-format off
      {"one byte short of a pattern", [](auto& m) { m.resize(kHscSmallestModule - 1); }, "2738 bytes"},
      {"51 patterns", [](auto& m) { m.resize(kHscHeaderBytes + 51 * kHscPatternBytes, 0); }, "bytes"},
      {"two patterns, the order naming pattern 2",
       [](auto& m) { m.resize(kHscHeaderBytes + 2 * kHscPatternBytes); m[kHscOrderOffset] = 2; },
       "plays pattern 2 of 2"},
      {"an order entry naming pattern 7", [](auto& m) { m[kHscOrderOffset + 1] = 7; }, "plays pattern 7"},
      {"an order that ends at once", [](auto& m) { m[kHscOrderOffset] = 0xFF; }, "plays no pattern"},
      // The player takes the target entry's value as the pattern to play.
      {"a jump to an entry naming pattern 40",
       [](auto& m) { m[kHscOrderOffset + 1] = 0x85; m[kHscOrderOffset + 5] = 40; },
       "order entry 1 jumps to entry 5, which plays pattern 40 of 7"},
      {"a jump to a jump", [](auto& m) { m[kHscOrderOffset + 1] = 0x82; m[kHscOrderOffset + 2] = 0x81; },
       "order entry 1 jumps to entry 2, which plays pattern 129 of 7"},
      {"the end going back to a jump", [](auto& m) { m[kHscOrderOffset] = 0x81; },
       "order entry 2 ends the song, which goes back to entry 0, which plays pattern 129 of 7"},
      {"an entry past a jump naming pattern 9", [](auto& m) { m[kHscOrderOffset + 1] = 0x80; m[kHscOrderOffset + 30] = 9; },
       "order entry 30 plays pattern 9 of 7"},
      {"note byte 97", [&](auto& m) { m[cell] = 97; }, "above octave 7"},
      {"instrument 128", [&](auto& m) { m[cell] = 0x80; m[cell + 1] = 0x80; }, "instrument above 127"},
      {"an unknown effect", [&](auto& m) { m[cell + 1] = 0x42; }, "unknown effect"},
      // clang-format on
  };
  // Any length the player loads will do: the staging writes the module's own.
  auto one_pattern = valid;
  one_pattern.resize(kHscSmallestModule);
  // Cutting to one pattern leaves the old order naming pattern 1, so the whole order is reset to
  // end marks before entry 0 is set to pattern 0.
  std::fill(one_pattern.begin() + kHscOrderOffset, one_pattern.begin() + kHscHeaderBytes, 0xFF);
  one_pattern[kHscOrderOffset] = 0;
  EXPECT_TRUE(content::check_module(one_pattern).empty());
  EXPECT_TRUE(content::adplug_loads_module(one_pattern));
  auto fifty_patterns = valid;
  // The zeros added are empty cells, with neither note nor effect, so the added patterns bring no
  // fault.
  fifty_patterns.resize(kHscLargestModule, 0);
  EXPECT_TRUE(content::check_module(fifty_patterns).empty());
  // The longest the check takes is one the player loads, and a byte more
  // is one it refuses.
  EXPECT_TRUE(content::adplug_loads_module(fifty_patterns));
  auto one_more = fifty_patterns;
  one_more.push_back(0);
  EXPECT_FALSE(content::adplug_loads_module(one_more));
  EXPECT_FALSE(content::check_module(one_more).empty());
  for (const auto& c : cases) {
    auto module = valid;
    c.spoil(module);
    const auto faults = content::check_module(module);
    // Fatal, since front() on an empty list is undefined.
    ASSERT_FALSE(faults.empty()) << c.name;
    EXPECT_NE(faults.front().find(c.fault), std::string::npos) << c.name << ": " << faults.front();
  }
}

}  // namespace
