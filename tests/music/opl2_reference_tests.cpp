// The machine's FM chip against AdPlug's emulator driven by hand through
// CNemuopl (both sides folded to mono): the chip's own timing, writes
// stamped with machine time taking effect at the sample that time falls on
// and the sound rendered in pieces whenever a host asks, must give sample
// for sample what the library gives with each write made between the right
// samples. Checked on the carried tune, played by the music player through
// the machine's ports, and on register workouts that reach every part of
// the chip an OPL2 has. Then the player itself: the show's music, a module
// of each kind in a table, against AdPlug's own player for the kind driven
// by hand at the module's rate.
#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/nemuopl.h>
#include <adplug/raw.h>

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "music/module_kinds.h"
#include "music/music_player.h"
#include "platform/opl2.h"
#include "music_fixture.h"

namespace {

// A register write before which `gap` samples are rendered.
struct Step {
  int gap;
  std::uint8_t reg, value;
};

// AdPlug's emulator through the library, stereo folded to mono.
class LibraryChip {
 public:
  LibraryChip() : opl_(pc::Opl2::kRate) { opl_.init(); }
  void write(std::uint8_t reg, std::uint8_t value) { opl_.write(reg, value); }
  void render(std::vector<std::int16_t>& out, int n) {
    std::vector<short> stereo(2 * static_cast<std::size_t>(n));
    opl_.update(stereo.data(), n);
    for (int i = 0; i < n; ++i) {
      out.push_back(static_cast<std::int16_t>(
          (stereo[2 * static_cast<std::size_t>(i)] + stereo[2 * static_cast<std::size_t>(i) + 1]) / 2));
    }
  }

 private:
  CNemuopl opl_;
};

// The earliest machine time that falls on sample k.
pc::MachineTime time_of_sample(std::int64_t k) {
  return static_cast<pc::MachineTime>((static_cast<pc::WideInt>(k) * pc::kNanosPerSecond + pc::Opl2::kRate - 1) /
                                      pc::Opl2::kRate);
}

// The steps as stamped writes to the chip: each at a time somewhere within
// its sample, the sound rendered in pieces of changing lengths, at times
// between the writes as a host's calls would fall.
void play_chip(const std::vector<Step>& steps, int tail, std::vector<std::int16_t>& out) {
  pc::Opl2 chip;
  auto keep = [&](const std::int16_t* samples, std::size_t n) { out.insert(out.end(), samples, samples + n); };
  std::int64_t sample = 0;
  std::uint32_t x = 88172645u;
  for (const Step& s : steps) {
    sample += s.gap;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const pc::MachineTime first = time_of_sample(sample);
    const pc::MachineTime t =
        first + static_cast<pc::MachineTime>(x % static_cast<std::uint32_t>(time_of_sample(sample + 1) - first));
    // Now and then the sound so far, up to a time at or before this write.
    if (x % 7 == 0) chip.render_until(t - static_cast<pc::MachineTime>(x % 50'000'000), keep);
    chip.write(t, s.reg, s.value);
  }
  chip.render_until(time_of_sample(sample + tail), keep);
  ASSERT_EQ(chip.queued_writes(), 0u);
}

void play_library(const std::vector<Step>& steps, int tail, std::vector<std::int16_t>& out) {
  LibraryChip chip;
  for (const Step& s : steps) {
    if (s.gap > 0) chip.render(out, s.gap);
    chip.write(s.reg, s.value);
  }
  chip.render(out, tail);
}

// The first sample where the two differ, or -1; with the samples around it
// for the failure message.
long first_difference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::string& where) {
  if (a.size() != b.size()) {
    where = "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return 0;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      where = "sample " + std::to_string(i) + ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
      return static_cast<long>(i);
    }
  }
  return -1;
}

void expect_same_sound(const std::vector<Step>& steps, int tail) {
  std::vector<std::int16_t> ours, library;
  play_chip(steps, tail, ours);
  play_library(steps, tail, library);
  std::string where;
  EXPECT_EQ(first_difference(ours, library, where), -1) << where;
  // The case must make sound, or it shows nothing.
  int peak = 0;
  for (std::int16_t v : ours) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 100);
}

// Channel ch's two operators set up as a sustained voice and keyed on.
void voice(std::vector<Step>& s, int ch, std::uint8_t wave, std::uint8_t feedback_connection, int fnum, int block) {
  const std::uint8_t op = static_cast<std::uint8_t>((ch / 3) * 8 + ch % 3);
  const std::uint8_t regs[][2] = {
      // clang-format off
      {static_cast<std::uint8_t>(0x20 + op), 0x21}, {static_cast<std::uint8_t>(0x23 + op), 0xE1},
      {static_cast<std::uint8_t>(0x40 + op), 0x18}, {static_cast<std::uint8_t>(0x43 + op), 0x00},
      {static_cast<std::uint8_t>(0x60 + op), 0xF3}, {static_cast<std::uint8_t>(0x63 + op), 0xC4},
      {static_cast<std::uint8_t>(0x80 + op), 0x25}, {static_cast<std::uint8_t>(0x83 + op), 0x37},
      {static_cast<std::uint8_t>(0xE0 + op), wave}, {static_cast<std::uint8_t>(0xE3 + op), static_cast<std::uint8_t>(3 - wave)},
      {static_cast<std::uint8_t>(0xC0 + ch), feedback_connection},
      {static_cast<std::uint8_t>(0xA0 + ch), static_cast<std::uint8_t>(fnum & 0xFF)},
      {static_cast<std::uint8_t>(0xB0 + ch), static_cast<std::uint8_t>(0x20 | (block << 2) | (fnum >> 8))},
      // clang-format on
  };
  for (const auto& r : regs) s.push_back({3, r[0], r[1]});
}

struct Workout {
  const char* name;
  std::vector<Step> (*steps)();
};

std::vector<Step> all_nine_voices() {
  std::vector<Step> s{{0, 0x01, 0x20}};  // wave select on
  for (int ch = 0; ch < 9; ++ch) {
    voice(s, ch, static_cast<std::uint8_t>(ch % 4), static_cast<std::uint8_t>((ch % 8) << 1 | (ch & 1)),
          300 + 41 * ch, 3 + ch % 3);
  }
  // Key off and on again, with vibrato and tremolo at full depth.
  s.push_back({9000, 0xBD, 0xC0});
  for (int ch = 0; ch < 9; ch += 2) s.push_back({700, static_cast<std::uint8_t>(0xB0 + ch), 0x11});
  for (int ch = 0; ch < 9; ch += 2) s.push_back({900, static_cast<std::uint8_t>(0xB0 + ch), 0x31});
  return s;
}

std::vector<Step> rhythm_section() {
  std::vector<Step> s{{0, 0x01, 0x20}};
  for (int ch = 6; ch < 9; ++ch) voice(s, ch, 0, 0x0E, 500 + 100 * ch, 4);
  // Rhythm mode with each drum struck in turn, then all together.
  for (std::uint8_t drum : {0x30, 0x28, 0x24, 0x22, 0x21, 0x3F, 0x20, 0x3F}) s.push_back({2500, 0xBD, drum});
  return s;
}

std::vector<Step> key_split_and_fast_envelopes() {
  std::vector<Step> s{{0, 0x08, 0x40}};  // note select on
  voice(s, 0, 0, 0x00, 1023, 7);
  voice(s, 1, 0, 0x01, 700, 1);
  s.push_back({50, 0x20, 0x3F});  // key scaling, multiplier 15
  s.push_back({50, 0x40, 0xC0});  // key level scaling at 6 dB an octave
  s.push_back({50, 0x60, 0xFF});
  s.push_back({3000, 0xB0, 0x0F});
  s.push_back({2000, 0xB1, 0x00});
  return s;
}

std::vector<Step> scrambled_registers() {
  // Every register of the OPL2's set, values from a fixed generator, writes
  // packed more tightly than the write buffer's delay at times.
  std::vector<Step> s;
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const int gap = static_cast<int>(x % 97 < 30 ? x % 3 : x % 400);
    s.push_back({gap, static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x >> 16)});
  }
  return s;
}

std::vector<Step> envelope_rates_and_live_changes() {
  // Four rounds over the nine channels that between them take every attack,
  // decay, sustain and release rate, with and without key scaling of rate,
  // sustained and not, at every block; then, while the notes sound, their
  // frequency, level, key scaling level, multiplier and vibrato change, and
  // the notes are keyed off and, in the next round, on again during their
  // release.
  std::vector<Step> s{{0, 0x01, 0x20}, {0, 0xBD, 0xC0}};
  for (int r = 0; r < 4; ++r) {
    for (int ch = 0; ch < 9; ++ch) {
      const int op = (ch / 3) * 8 + ch % 3;
      auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
      const int fnum = 200 + 93 * ch + 37 * r;
      const int block = (ch + 3 * r) % 8;
      const Step regs[] = {
          {1, u8(0x20 + op),
           u8((ch & 1 ? 0x10 : 0) | (r & 1 ? 0x20 : 0) | (ch % 3 == 0 ? 0x40 : 0) | ((ch + r) % 16))},
          {1, u8(0x23 + op),
           u8((ch & 2 ? 0x10 : 0) | (r & 2 ? 0 : 0x20) | (ch % 4 == 1 ? 0x80 : 0) | ((3 * ch + r) % 16))},
          {1, u8(0x40 + op), u8(((ch + r) % 4) << 6 | (5 * ch + 7 * r) % 40)},
          {1, u8(0x43 + op), u8(((ch + 2 * r) % 4) << 6 | (3 * r + ch) % 12)},
          {1, u8(0x60 + op), u8(((ch + 9 * r) % 16) << 4 | (7 * ch + 5 * r) % 16)},
          {1, u8(0x63 + op), u8(((3 * ch + 7 * r + 1) % 16) << 4 | (5 * ch + 3 * r + 2) % 16)},
          {1, u8(0x80 + op), u8(((2 * ch + r) % 16) << 4 | (ch + 4 * r) % 16)},
          {1, u8(0x83 + op), u8(((5 * ch + 3 * r) % 16) << 4 | (3 * ch + 5 * r + 1) % 16)},
          {1, u8(0xE0 + op), u8((ch + r) % 4)},
          {1, u8(0xE3 + op), u8((2 * ch + r) % 4)},
          {1, u8(0xC0 + ch), u8(((ch + r) % 8) << 1 | (ch + r) % 2)},
          {1, u8(0xA0 + ch), u8(fnum & 0xFF)},
          {1, u8(0xB0 + ch), u8(0x20 | block << 2 | fnum >> 8)},
      };
      s.insert(s.end(), std::begin(regs), std::end(regs));
    }
    for (int ch = 0; ch < 9; ++ch) {
      const int op = (ch / 3) * 8 + ch % 3;
      const int fnum = 900 - 71 * ch + 13 * r;
      const int block = (2 * ch + r) % 8;
      s.push_back({ch == 0 ? 1500 : 40, static_cast<std::uint8_t>(0xA0 + ch), static_cast<std::uint8_t>(fnum & 0xFF)});
      s.push_back(
          {40, static_cast<std::uint8_t>(0xB0 + ch), static_cast<std::uint8_t>(0x20 | block << 2 | fnum >> 8)});
      s.push_back({40, static_cast<std::uint8_t>(0x43 + op),
                   static_cast<std::uint8_t>(((ch + r + 1) % 4) << 6 | (ch * 2) % 20)});
      s.push_back({40, static_cast<std::uint8_t>(0x20 + op),
                   static_cast<std::uint8_t>((ch % 3 == 0 ? 0 : 0x40) | (ch + r + 5) % 16)});
      s.push_back({40, static_cast<std::uint8_t>(0x23 + op),
                   static_cast<std::uint8_t>((ch % 2 ? 0x40 : 0xA0) | (ch + 2 * r + 1) % 16)});
    }
    for (int ch = 0; ch < 9; ++ch) {
      s.push_back({ch == 0 ? 1500 : 60, static_cast<std::uint8_t>(0xB0 + ch), static_cast<std::uint8_t>(ch % 4)});
    }
    s.push_back({1200 + 800 * r, 0xBD, static_cast<std::uint8_t>(r & 1 ? 0x00 : 0x80)});
  }
  return s;
}

class Opl2Reference : public ::testing::TestWithParam<Workout> {};

TEST_P(Opl2Reference, SoundsSampleForSampleAsAdPlugsEmulatorDrivenByHand) {
  expect_same_sound(GetParam().steps(), 20000);
}

INSTANTIATE_TEST_SUITE_P(Workouts, Opl2Reference,
                         ::testing::Values(Workout{"AllNineVoices", all_nine_voices},
                                           Workout{"RhythmSection", rhythm_section},
                                           Workout{"KeySplitAndFastEnvelopes", key_split_and_fast_envelopes},
                                           Workout{"ScrambledRegisters", scrambled_registers},
                                           Workout{"EnvelopeRatesAndLiveChanges", envelope_rates_and_live_changes}),
                         [](const ::testing::TestParamInfo<Workout>& p) { return std::string(p.param.name); });

class CarriedTune : public MusicTest {};

TEST_F(CarriedTune, SoundsSampleForSampleAsAdPlugsEmulatorDrivenByHand) {
  start_music(MusicModule, 1);
  m.advance_to(pc::from_seconds(8.0));
  const pc::MachineTime end = m.now + pc::from_seconds(0.5);
  // The machine's own chip, rendered in pieces as the audio callback asks.
  std::vector<std::int16_t> ours;
  for (pc::MachineTime t = 0; t < end; t += 20'600'000) {
    m.opl2.render_until(t, [&](const std::int16_t* s, std::size_t n) { ours.insert(ours.end(), s, s + n); });
  }
  m.opl2.render_until(end, [&](const std::int16_t* s, std::size_t n) { ours.insert(ours.end(), s, s + n); });
  // The library, each recorded write made between the samples it falls on.
  std::vector<std::int16_t> library;
  LibraryChip chip;
  std::int64_t done = 0;
  for (const OplWrite& w : host.opl) {
    const auto at = static_cast<std::int64_t>(pc::Opl2::sample_at(w.t));
    if (at > done) chip.render(library, static_cast<int>(at - done));
    done = std::max(done, at);
    chip.write(w.reg, w.value);
  }
  chip.render(library, static_cast<int>(static_cast<std::int64_t>(pc::Opl2::sample_at(end)) - done));
  ASSERT_GT(host.opl.size(), 500u);
  std::string where;
  EXPECT_EQ(first_difference(ours, library, where), -1) << where;
  int peak = 0;
  for (std::int16_t v : ours) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 100);
}

// --- the player against AdPlug's own, driven by hand ---

// AdPlug's emulator as a chip for a player: reset as the show resets the
// card (0 written to registers 01h-F5h: the card has no reset line), the
// writes to a second chip dropped (the card has one).
class ResetByWrites : public Copl {
 public:
  ResetByWrites() : opl_(pc::Opl2::kRate) { opl_.init(); }
  void write(int reg, int value) override {
    if (getchip() == 0 && reg >= 0 && reg <= 0xFF) opl_.write(reg, value);
  }
  void init() override {
    for (int r = 0x01; r <= 0xF5; ++r) opl_.write(r, 0);
  }
  void render(std::vector<std::int16_t>& out, std::int64_t n) {
    std::vector<short> stereo(2 * static_cast<std::size_t>(n));
    opl_.update(stereo.data(), static_cast<int>(n));
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
      out.push_back(static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2));
  }

 private:
  CNemuopl opl_;
};

struct KindModule {
  const char* name;
  const char* extension;
  std::vector<std::uint8_t> (*bytes)();
};

// A capture of a held note, its waits of 256 ms (3.9 Hz: five interrupts a
// tick), rewound at its end.
std::vector<std::uint8_t> dro2_of_long_waits() { return make_dro2_held_note(255, 4); }

std::vector<std::uint8_t> carried_tune() { return {MusicModule, MusicModule + kMusicModuleSize}; }

// Our tune as the content tool writes it in another format.
std::vector<std::uint8_t> test_module(const char* file) {
  std::ifstream in(std::string(BBSTRO_TEST_MODULES) + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<std::uint8_t> our_tune_rad() { return test_module("tune.rad"); }
std::vector<std::uint8_t> our_tune_imf() { return test_module("tune.imf"); }
std::vector<std::uint8_t> our_tune_dro() { return test_module("tune.dro"); }

// An IMF of notes struck and released with waits of 1 to 100 of its 560 Hz
// ticks: the rate moves with every record, to the BIOS's (31: the 1Ch
// form), below it (32 and more: two or more interrupts a tick) and back.
std::vector<std::uint8_t> imf_of_changing_waits() {
  std::vector<ImfRecord> records = imf_voice(3);
  const std::uint16_t waits[] = {1, 7, 2, 40, 1, 13, 100, 5, 300, 31, 32, 1, 60, 3};
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    const auto fnum = static_cast<std::uint8_t>(0x40 + 23 * i);
    records.push_back({0xB0, 0x11, 0});  // key off
    records.push_back({0xA0, fnum, 0});
    records.push_back({0xB0, static_cast<std::uint8_t>(0x30 | (i % 2)), waits[i]});
  }
  return make_imf(records);
}

// The PCM of AdPlug's player for the kind from machine time 0 (the start)
// to `end`: update j at PIT clock C_j = C_(j-1) + the clocks of the tick
// the player asked after update j - 1 (after its load for j = 1), the
// samples up to the one that time falls on rendered before each update;
// the players that stay at their end rewound after two "ended" in a row.
std::vector<std::int16_t> adplug_by_hand(const ModuleKind& kind, const std::vector<std::uint8_t>& bytes,
                                         pc::MachineTime end) {
  ResetByWrites chip;
  std::unique_ptr<CPlayer> player = make_module_player(kind, &chip, bytes.data(), bytes.size());
  EXPECT_TRUE(player);
  std::vector<std::int16_t> out;
  if (!player) return out;
  const bool rewinds = dynamic_cast<CdroPlayer*>(player.get()) || dynamic_cast<Cdro2Player*>(player.get()) ||
                       dynamic_cast<CrawPlayer*>(player.get());
  bool ended = false;
  std::uint64_t clock = 0;
  for (;;) {
    // The tick's clocks: the divisor to the rate, or for a rate more than
    // 1/64 below the BIOS's, n interrupts of at most 65,536 clocks.
    const double clocks = 1'193'182.0 / static_cast<double>(player->getrefresh());
    if (clocks <= 65536.0 * (1.0 + 1.0 / 64)) {
      clock += static_cast<std::uint64_t>(std::clamp(std::round(clocks), 1.0, 65536.0));
    } else {
      const double n = std::ceil(clocks / 65536.0);
      clock += static_cast<std::uint64_t>(n * std::round(clocks / n));
    }
    const pc::MachineTime t = pc::pit_clock_time(clock);
    if (t >= end) break;
    chip.render(out, static_cast<std::int64_t>(pc::Opl2::sample_at(t)) - static_cast<std::int64_t>(out.size()));
    const bool going_on = player->update();
    if (rewinds && !going_on && ended) {
      player->rewind(0);
      ended = false;
    } else {
      ended = !going_on;
    }
  }
  chip.render(out, static_cast<std::int64_t>(pc::Opl2::sample_at(end)) - static_cast<std::int64_t>(out.size()));
  return out;
}

class PlayerReference : public MusicTest, public ::testing::WithParamInterface<KindModule> {};

TEST_P(PlayerReference, TheShowsPlayerSoundsSampleForSampleAsAdPlugsPlayerDrivenByHand) {
  const KindModule& c = GetParam();
  const ModuleKind* kind = find_module_kind(c.extension);
  ASSERT_NE(kind, nullptr);
  const std::vector<std::uint8_t> bytes = c.bytes();
  ASSERT_LE(bytes.size(), 65535u);
  start_music(bytes.data(), static_cast<std::uint16_t>(bytes.size()), *kind, 1);
  ASSERT_TRUE(music_playing());
  const pc::MachineTime end = pc::from_seconds(8.0);
  m.advance_to(end);
  std::vector<std::int16_t> ours;
  m.opl2.render_until(end, [&](const std::int16_t* s, std::size_t n) { ours.insert(ours.end(), s, s + n); });
  const std::vector<std::int16_t> library = adplug_by_hand(*kind, bytes, end);
  std::string where;
  EXPECT_EQ(first_difference(ours, library, where), -1) << where;
  int peak = 0;
  for (std::int16_t v : ours) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 100);
}

// A kind's module for the table: its extension and its bytes.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, PlayerReference, ::testing::Values(
    KindModule{"HscCarriedTune", "hsc", carried_tune},
    KindModule{"ImfOfChangingWaits", "imf", imf_of_changing_waits},
    KindModule{"Dro2OfLongWaits", "dro", dro2_of_long_waits},
    KindModule{"OurTuneAsRad", "rad", our_tune_rad},
    KindModule{"OurTuneAsImf", "imf", our_tune_imf},
    KindModule{"OurTuneAsDro", "dro", our_tune_dro}),
    [](const ::testing::TestParamInfo<KindModule>& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
