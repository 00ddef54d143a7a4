// The one check of a board's module of any kind: our own modules pass; a
// module that needs more than the show's one OPL2, asks for a timer rate
// the show's PIT does not give, stops in its first second, claims sizes its
// file does not hold or is cut short is refused, each with its one line.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "music/module_check.h"
#include "music/module_kinds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes first(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// A note on channel 0 of the first chip, held, then released: the writes a
// capture of one OPL2 holds.
const Bytes kNoteOn = {0x20, 0x01, 0x23, 0x01, 0x40, 0x10, 0x43, 0x00, 0x60, 0xF2,
                       0x63, 0xF2, 0x80, 0x54, 0x83, 0x54, 0xA0, 0x58, 0xB0, 0x31};
const Bytes kNoteOff = {0xB0, 0x11};

// A DOSBox capture, version 1: register-value pairs; 00h d waits d+1 ms,
// 01h lo hi waits lo+hi*256+1 ms, 02h/03h select the first/second chip and
// 04h escapes a register 00h-04h.
Bytes dro1(const Bytes& data, std::uint32_t claimed = 0) {
  Bytes b = text("DBRAWOPL");
  put32(b, 0x10000);
  put32(b, 1500);
  put32(b, claimed ? claimed : static_cast<std::uint32_t>(data.size()));
  put32(b, 0);  // hardware type: an OPL2
  return b + data;
}
const Bytes kHalfSecond = {0x01, 0xF3, 0x01};  // 500 ms

// A DOSBox capture, version 2: a code map of registers, then pairs of a
// code (bit 7 the second chip) or a delay command and a value.
Bytes dro2(const Bytes& codemap, const Bytes& pairs, std::uint32_t claimed = 0) {
  Bytes b = text("DBRAWOPL");
  put16(b, 2);
  put16(b, 0);
  put32(b, claimed ? claimed : static_cast<std::uint32_t>(pairs.size() / 2));
  put32(b, 1500);
  for (std::uint8_t v : {0, 0, 0, 0x60, 0x61}) b.push_back(v);  // type, format, packing, delays
  b.push_back(static_cast<std::uint8_t>(codemap.size()));
  return b + codemap + pairs;
}

// An Apogee IMF of type 1: its length, then (register, value, ticks to wait)
// at 560 ticks a second for .imf.
Bytes imf(std::initializer_list<std::array<unsigned, 3>> events, unsigned claimed = 0) {
  Bytes body;
  for (const auto& e : events) {
    body.push_back(e[0]);
    body.push_back(e[1]);
    put16(body, e[2]);
  }
  Bytes b;
  put16(b, claimed ? claimed : body.size());
  return b + body + Bytes{0x1A, 't', 0, 'b', 0};  // a footer: title, author
}

// A Rdos raw capture: its PIT divisor, then (value, register) pairs; register
// 0 waits value ticks, register 2 with value 0 takes the next word as a new
// divisor.
Bytes raw(unsigned divisor, const Bytes& pairs) {
  Bytes b = text("RAWADATA");
  put16(b, divisor);
  return b + pairs + Bytes{0xFF, 0xFF};
}

// The note as a raw capture's pairs, value first.
Bytes swapped(const Bytes& writes) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < writes.size(); i += 2) b.insert(b.end(), {writes[i + 1], writes[i]});
  return b;
}

const std::string kOpl3 = "needs an OPL3; the show's card has one OPL2: it ";
const std::string kNotLoaded = "is not a module AdPlug's ";

struct KindCase {
  const char* name;
  const char* kind;
  Bytes module;
  std::string line;  // empty: the check passes it
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

std::vector<KindCase> kind_cases() {
  const Bytes note = kNoteOn + kHalfSecond + kNoteOff + kHalfSecond + kHalfSecond;
  const Bytes codemap = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xA0, 0xB0};
  Bytes pairs;
  for (std::size_t i = 0; i < kNoteOn.size(); i += 2)
    pairs.insert(pairs.end(), {std::uint8_t(i / 2), kNoteOn[i + 1]});
  const Bytes wait = {0x61, 0x01};  // (1 + 1) * 256 ms
  return {
      {"dro1_one_chip", "dro", dro1(note), ""},
      // The players' resets of the second chip, and the mode bit alone, are
      // silent: passed.
      {"dro1_second_chip_reset", "dro", dro1(Bytes{0x03, 0xB0, 0x00, 0x05, 0x01, 0x02} + note), ""},
      {"dro1_note_on_second_chip", "dro", dro1(Bytes{0x03} + note),
       kOpl3 + "plays a note on channel 0 of a second register set at 0.00 s"},
      {"dro1_late_note_on_second_chip", "dro", dro1(note + Bytes{0x03} + note),
       kOpl3 + "plays a note on channel 0 of a second register set at 1.50 s"},
      {"dro1_four_operators", "dro", dro1(Bytes{0x03, 0x04, 0x04, 0x01, 0x02} + note),
       kOpl3 + "joins channels into four-operator voices (04h = 01h) at 0.00 s"},
      {"dro1_second_chip_drums", "dro", dro1(Bytes{0x03, 0xBD, 0x20, 0x02} + note),
       kOpl3 + "turns on the rhythm drums of a second chip at 0.00 s"},
      {"dro1_opl3_wave", "dro", dro1(Bytes{0x03, 0x05, 0x01, 0x02} + note + Bytes{0xE3, 0x06} + note),
       kOpl3 + "turns on the OPL3's mode and selects wave 6 (E3h = 06h), a wave only the OPL3 has, at 1.50 s"},
      {"dro1_wave_4_on_an_opl2", "dro", dro1(Bytes{0xE3, 0x06} + note), ""},
      {"dro1_two_second_pause", "dro", dro1(kNoteOn + Bytes{0x01, 0xCF, 0x07} + kNoteOff + kHalfSecond),
       "asks for its updates at 0.5 Hz at 0.00 s; the show's timer runs them at 1 Hz to 1 kHz"},
      {"dro1_ends_at_once", "dro", dro1(kNoteOn + Bytes{0x00, 0x63} + kNoteOff),
       "stops in its first second (its song ends at 0.10 s)"},
      {"dro1_claims_more_than_it_holds", "dro", dro1(note, 0xFFFFFFF0), kNotLoaded + "DOSBox Raw OPL player loads"},
      {"dro1_cut_in_its_header", "dro", first(dro1(note), 18), kNotLoaded + "DOSBox Raw OPL player loads"},
      {"dro2_one_chip", "dro", dro2(codemap, pairs + wait + wait), ""},
      {"dro2_note_on_second_chip", "dro", dro2(codemap, pairs + Bytes{0x89, 0x31} + wait + wait),
       kOpl3 + "plays a note on channel 0 of a second register set at 0.00 s"},
      {"dro2_claims_a_billion_pairs", "dro", dro2(codemap, pairs + wait + wait, 0x3FFFFFFF),
       "claims 1073741823 register pairs, but its file holds 12; AdPlug's DOSBox Raw OPL player would play the "
       "memory after them"},
      // The loader checks the count against the bytes left, then reads twice
      // as many: the pairs past the file would be the heap's.
      {"dro2_claims_more_pairs_than_it_holds", "dro", dro2(codemap, pairs + wait + wait, 20),
       "claims 20 register pairs, but its file holds 12; AdPlug's DOSBox Raw OPL player would play the memory after "
       "them"},
      {"imf_one_chip", "imf", imf({{0x20, 0x01, 0}, {0xA0, 0x58, 0}, {0xB0, 0x31, 560}, {0xB0, 0x11, 560}}), ""},
      {"imf_ends_at_once", "imf", imf({{0xA0, 0x58, 0}, {0xB0, 0x31, 56}, {0xB0, 0x11, 56}}),
       "stops in its first second (its song ends at 0.10 s)"},
      {"imf_two_minute_wait", "imf", imf({{0xB0, 0x31, 0xFFFF}, {0xB0, 0x11, 560}}),
       "asks for its updates at 0.00854505 Hz at 0.00 s; the show's timer runs them at 1 Hz to 1 kHz"},
      {"imf_claims_more_than_it_holds", "imf", imf({{0xB0, 0x31, 560}}, 0xFFFC),
       kNotLoaded + "Apogee IMF player loads"},
      {"raw_one_chip", "raw", raw(0x2000, swapped(kNoteOn) + Bytes{80, 0} + swapped(kNoteOff) + Bytes{80, 0}), ""},
      {"raw_past_the_pit", "raw", raw(0x0100, swapped(kNoteOn) + Bytes{80, 0}),
       "asks for its updates at 4660.86 Hz at 0.00 s; the show's timer runs them at 1 Hz to 1 kHz"},
      {"raw_second_chip", "raw", raw(0x2000, Bytes{2, 2} + swapped(kNoteOn) + Bytes{80, 0}),
       kOpl3 + "plays a note on channel 0 of a second register set at 0.00 s"},
      {"raw_header_only", "raw", text("RAWADATA"), kNotLoaded + "Raw AdLib Capture player loads"},
      {"past_the_block", "raw", Bytes(kLargestModule + 1, 0),
       "is 65536 bytes; the show's module block holds at most 65535"},
  };
}

class ModuleKindCheck : public ::testing::TestWithParam<KindCase> {};

TEST_P(ModuleKindCheck, RefusesWhatTheShowCannotPlayInOneLine) {
  const KindCase& c = GetParam();
  const ModuleKind* kind = find_module_kind(c.kind);
  ASSERT_NE(kind, nullptr);
  const std::vector<std::string> faults = module_faults(*kind, c.module.data(), c.module.size());
  if (c.line.empty()) {
    EXPECT_TRUE(faults.empty()) << faults.front();
  } else {
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults.front(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleKindCheck, ::testing::ValuesIn(kind_cases()),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Our HSC-Tracker tune, as the fuzz target of its kind is seeded with it.
Bytes our_hsc() { return read_file(std::filesystem::path(MODULE_CORPUS_DIR) / "module_hsc_fuzz" / "our-tune"); }

// An HSC module packed as HSC Packed: its unpacked size, then (count, byte)
// runs. With `keep_last`, one more run past the size, since the unpacker
// cuts the run that reaches the size one byte short.
Bytes hsp(const Bytes& module, bool keep_last = true, std::size_t claimed = 0) {
  const std::size_t size = claimed ? claimed : module.size() + (keep_last ? 1 : 0);
  Bytes b;
  put16(b, size);
  for (std::size_t i = 0; i < module.size();) {
    std::size_t n = 1;
    while (i + n < module.size() && module[i + n] == module[i] && n < 255) ++n;
    b.insert(b.end(), {static_cast<std::uint8_t>(n), module[i]});
    i += n;
  }
  if (keep_last) b.insert(b.end(), {1, 0});
  return b;
}

struct HspCase {
  const char* name;
  void (*change)(Bytes& module);
  bool keep_last;
  std::string line;
};
void PrintTo(const HspCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kOrder = 128 * 12;
constexpr std::size_t kPatterns = 1587;

// clang-format off
const HspCase kHspCases[] = {
    {"our_tune", [](Bytes&) {}, true, ""},
    // The HSC loader turns a jump past the patterns into the end; the packed
    // kind's does not, and its player follows it.
    {"jump_past_the_patterns", [](Bytes& m) { m[kOrder + 3] = 0x80 | 40; }, true,
     "unpacked, its order entry 3 names pattern or entry 40 of 7, which AdPlug's HSC Packed player follows as it stands"},
    {"pattern_past_the_table", [](Bytes& m) { m[kOrder + 1] = 0x60; }, true,
     "unpacked, its order entry 1 names pattern or entry 96 of 7, which AdPlug's HSC Packed player follows as it stands"},
    {"unknown_effect", [](Bytes& m) { m[kPatterns + 2 * 9 * 5 + 1] = 0x42; }, true,
     "unpacked, pattern 0 row 5 channel 0: unknown effect 66"},
    // The last byte, left unwritten, is an instrument choice's instrument.
    {"last_byte_an_instrument", [](Bytes& m) { m.resize(kPatterns + 7 * 1152); m[m.size() - 2] = 0x80; }, false,
     "its last byte, which AdPlug's unpacker leaves unwritten, is an instrument choice's instrument"},
    {"last_byte_an_effect", [](Bytes& m) { m.resize(kPatterns + 7 * 1152); m[m.size() - 2] = 0x00; }, false, ""},
};
// clang-format on

class HspCheck : public ::testing::TestWithParam<HspCase> {};

TEST_P(HspCheck, ChecksTheModuleAsTheUnpackerLeavesIt) {
  Bytes module = our_hsc();
  ASSERT_EQ(module.size(), kPatterns + 7 * 1152 + 2) << "our tune has seven patterns and the tracker's tail";
  GetParam().change(module);
  const Bytes packed = hsp(module, GetParam().keep_last);
  const std::vector<std::string> faults = module_faults(*find_module_kind("hsp"), packed.data(), packed.size());
  if (GetParam().line.empty()) {
    EXPECT_TRUE(faults.empty()) << faults.front();
  } else {
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults.front(), GetParam().line);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HspCheck, ::testing::ValuesIn(kHspCases),
                         [](const ::testing::TestParamInfo<HspCase>& p) { return std::string(p.param.name); });

// A claimed size past the runs: the module ends where they do, short of a
// whole pattern.
TEST(HspCheck, RunsShortOfAPatternAreRefused) {
  Bytes module = our_hsc();
  module.resize(kPatterns + 600);
  const Bytes packed = hsp(module, true, 59000);
  EXPECT_EQ(module_faults(*find_module_kind("hsp"), packed.data(), packed.size()),
            std::vector<std::string>{"unpacked, module is 2188 bytes, not 2739 to 59188 (one to fifty patterns)"});
}

// The inputs fuzzing found to crash (a SEGV), spin (past the second) or
// allocate past 64 MB in the system's AdPlug, kept as the fuzz targets'
// found-* seeds, are refused: the kinds whose player no check of the file
// keeps inside those bounds are refused whole, in one line.
TEST(ModuleKindCheck, WhatFuzzingFoundIsRefused) {
  int found = 0;
  for (const auto& folder : std::filesystem::directory_iterator(MODULE_CORPUS_DIR)) {
    const std::string name = folder.path().filename().string();
    if (name.rfind("module_", 0) != 0 || name == "module_guard_fuzz") continue;
    const ModuleKind* kind = find_module_kind(name.substr(7, name.size() - 7 - 5));
    ASSERT_NE(kind, nullptr) << name;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      if (file.path().filename().string().rfind("found-", 0) != 0) continue;
      const Bytes module = read_file(file.path());
      const std::vector<std::string> faults = module_faults(*kind, module.data(), module.size());
      ASSERT_EQ(faults.size(), 1u) << file.path();
      ++found;
    }
  }
  EXPECT_GE(found, 2);
}

// Our own modules, the fuzz targets' seeds, pass the check of their kind
// (but what fuzzing found); our tune as RAD version 1 among them, which the
// kind's player plays on the OPL2's nine channels.
TEST(ModuleKindCheck, OurModulesPass) {
  int checked = 0;
  for (const auto& folder : std::filesystem::directory_iterator(MODULE_CORPUS_DIR)) {
    const std::string name = folder.path().filename().string();
    if (name.rfind("module_", 0) != 0 || name == "module_guard_fuzz") continue;
    const ModuleKind* kind = find_module_kind(name.substr(7, name.size() - 7 - 5));
    ASSERT_NE(kind, nullptr) << name << ": a seed folder of a kind the table does not carry";
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      if (file.path().filename().string().rfind("found-", 0) == 0) continue;
      const Bytes module = read_file(file.path());
      const std::vector<std::string> faults = module_faults(*kind, module.data(), module.size());
      EXPECT_TRUE(faults.empty()) << file.path() << ": " << faults.front();
      ++checked;
    }
  }
  EXPECT_GE(checked, 8);
}

// The fuzz tree makes a target for each extension it reads from the kind
// table (cmake/module_kinds.cmake): every kind has its target.
TEST(ModuleKindCheck, EveryKindHasItsFuzzTarget) {
  std::string kinds;
  for (const ModuleKind& kind : module_kinds()) {
    if (!kinds.empty()) kinds += ",";
    kinds += kind.extension;
  }
  EXPECT_EQ(kinds, FUZZED_MODULE_KINDS);
}

}  // namespace
