// The check that keeps the player from running a block that is not one of
// its modules: the program's own module and sound variations of it pass,
// each way of sending the player outside its tables is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "music/module_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes our_module() { return Bytes(MusicModule, MusicModule + kMusicModuleSize); }

// The whole patterns of the carried module: ours holds seven, a board's
// module as many as its length gives.
constexpr std::size_t kPatterns = hsc_patterns_in(kMusicModuleSize);
constexpr std::size_t kLast = kPatterns - 1;
static_assert(kPatterns >= 1);

struct CheckCase {
  const char* name;
  void (*change)(Bytes&);
  bool playable;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

std::uint8_t& order(Bytes& b, std::size_t pos) { return b[kHscInstrumentBytes + pos]; }
// A cell's note or effect byte; a pattern past the module's last is its last.
std::uint8_t& note(Bytes& b, std::size_t pattern, std::size_t row, std::size_t channel, bool effect) {
  pattern = std::min(pattern, kLast);
  return b[kHscHeaderBytes + pattern * kHscPatternBytes + (row * 9 + channel) * 2 + (effect ? 1 : 0)];
}

const CheckCase kCases[] = {
    // clang-format off
    {"our_module", [](Bytes&) {}, true},
    {"other_notes", [](Bytes& b) { note(b, 0, 0, 0, false) = 0x31; note(b, 2, 5, 3, false) = 0x7F; }, true},
    {"goto_a_pattern", [](Bytes& b) { order(b, 11) = 0x80 | 0; }, true},
    {"instrument_127", [](Bytes& b) { note(b, 1, 0, 0, false) = 0x80; note(b, 1, 0, 0, true) = 127; }, true},
    {"pattern_beyond_the_file", [](Bytes& b) { order(b, 4) = kPatterns + 1; }, false},
    {"pattern_beyond_the_table", [](Bytes& b) { order(b, 4) = 0x55; }, false},
    {"goto_an_end", [](Bytes& b) { order(b, 2) = 0x80 | 5; order(b, 5) = 0xFF; }, false},
    {"goto_a_missing_pattern", [](Bytes& b) { order(b, 1) = 0x80 | 5; order(b, 5) = kPatterns; }, false},
    {"goto_a_goto", [](Bytes& b) { order(b, 2) = 0x80 | 3; order(b, 3) = 0x80 | 1; }, false},
    {"end_back_to_a_goto", [](Bytes& b) { order(b, 0) = 0x80 | 1; order(b, 49) = 0xFF; }, false},
    // The player takes a jump to an entry at or past the pattern count as an
    // end, back to entry 0: harmless where entry 0 plays a pattern...
    {"goto_past_the_patterns_ends", [](Bytes& b) { order(b, 3) = 0x80 | kPatterns; order(b, kPatterns) = 0; }, true},
    // ...but entry 0 itself such a jump sends the player to pattern FFh.
    {"start_with_a_goto_past_the_patterns",
     [](Bytes& b) { order(b, 0) = 0x80 | 28; order(b, 28) = 0; }, false},
    {"instrument_128", [](Bytes& b) { note(b, 6, 63, 8, false) = 0x80; note(b, 6, 63, 8, true) = 128; }, false},
    {"instrument_255", [](Bytes& b) { note(b, 3, 10, 2, false) = 0xFF; note(b, 3, 10, 2, true) = 255; }, false},
    // clang-format on
    {"header_only", [](Bytes& b) { b.resize(kHscHeaderBytes); }, false},
    {"one_pattern_short", [](Bytes& b) { b.resize(kHscHeaderBytes + kLast * kHscPatternBytes); }, false},
    // The player ignores the bytes after the last whole pattern: a pattern
    // begun but not whole is not one the module holds.
    {"last_pattern_begun", [](Bytes& b) { b.resize(kHscHeaderBytes + kLast * kHscPatternBytes + 1); }, false},
    {"last_pattern_whole", [](Bytes& b) { b.resize(kHscHeaderBytes + kPatterns * kHscPatternBytes); }, true},
    {"largest", [](Bytes& b) { b.resize(kHscLargestModule); }, true},
    {"fifty_patterns_and_a_byte", [](Bytes& b) { b.resize(kHscHeaderBytes + 50 * kHscPatternBytes + 1); }, true},
    {"past_the_largest", [](Bytes& b) { b.resize(kHscLargestModule + 1); }, false},
    {"note_above_octave_7", [](Bytes& b) { note(b, 2, 7, 1, false) = 97; }, false},
    {"unknown_effect", [](Bytes& b) { note(b, 4, 20, 6, true) = 0x42; }, false},
    {"all_55h", [](Bytes& b) { b.assign(b.size(), 0x55); }, false},
    {"all_zero", [](Bytes& b) { b.assign(b.size(), 0); }, true},
};

class ModuleCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ModuleCheck, RefusesWhatWouldSendThePlayerOutsideItsTables) {
  Bytes b = our_module();
  GetParam().change(b);
  EXPECT_EQ(playable_hsc_module(b.data(), b.size()), GetParam().playable);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

TEST(ModuleCheck, NoBlockIsNotPlayable) { EXPECT_FALSE(playable_hsc_module(nullptr, kMusicModuleSize)); }

}  // namespace
