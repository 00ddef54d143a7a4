// The tune in the other formats: the RAD module strikes the HSC module's
// notes at the same times, the IMF and DRO dumps make the HSC player's
// writes at the times the formats hold, each loads in its AdPlug player at
// its rate and ends where the song loops, and the writers refuse what their
// format cannot carry.
#include <adplug/player.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/opl_dump.h"
#include "content/rad.h"
#include "content/tune.h"
#include "content/tune_as.h"
#include "music/module_kinds.h"

namespace {

constexpr double kHscHz = 18.2;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& our_tune() {
  static const std::string text = read_text(BBSTRO_TUNE_SOURCE);
  return text;
}

// A whole source: the lead and the hat named, pattern 0 and then 1 as
// given, and the order.
std::string source(const std::string& pattern0, const std::string& pattern1 = "",
                   const std::string& order = "order 0 1\n") {
  return "channel 0 lead\nchannel 8 hat\n"
         "instrument 0 lead\n  carrier mult=1 level=4 attack=15 decay=3 sustain=3 release=6 hold=1\n"
         "  modulator mult=2 level=22 attack=15 decay=4 sustain=5 release=6\n  voice feedback=5\n"
         "pattern 0\n" +
         pattern0 + "\npattern 1\n" + pattern1 + "\n" + order;
}

std::vector<std::uint8_t> written(std::string_view format, const std::string& text) {
  std::vector<std::uint8_t> module;
  std::string error;
  EXPECT_TRUE(content::write_tune_as(format, text, module, error)) << format << ": " << error;
  return module;
}

content::OplRecording play(std::string_view format, const std::vector<std::uint8_t>& module, double limit,
                           bool through_end) {
  content::OplRecording recording;
  EXPECT_TRUE(content::record_module(*find_module_kind(format), module, limit, recording, through_end)) << format;
  return recording;
}

content::OplRecording hsc_song(const std::string& text) {
  content::OplRecording recording;
  std::string error;
  EXPECT_TRUE(content::record_hsc_song(written("hsc", text), recording, error)) << error;
  return recording;
}

// A key going down or up on a channel of the tune: on, the pitch it is
// struck at (F-number and block).
struct KeyEvent {
  long tick;
  int channel;
  bool on;
  int fnumber, block;
  bool operator==(const KeyEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
  return out << "tick " << e.tick << " channel " << e.channel << (e.on ? " on " : " off ") << e.fnumber << "/"
             << e.block;
}

// The tune's channel a chip's channel plays, or -1.
using ChannelMap = int (*)(int chip, int channel);
// Both the HSC and, through the kind table's fold of AdPlug's OPL3 layout
// of a version 1 tune, the RAD play the tune's channel n on the OPL2's
// channel n.
int hsc_channel(int chip, int channel) { return chip == 0 ? channel : -1; }

std::vector<KeyEvent> key_events(const content::OplRecording& recording, double until, ChannelMap map) {
  int a0[2][9] = {}, b0[2][9] = {};
  std::vector<KeyEvent> events;
  for (const auto& w : recording.writes) {
    if (w.chip > 1 || w.seconds >= until) continue;
    if (w.reg >= 0xA0 && w.reg <= 0xA8) a0[w.chip][w.reg - 0xA0] = w.value;
    if (w.reg < 0xB0 || w.reg > 0xB8) continue;
    const int ch = w.reg - 0xB0, channel = map(w.chip, ch);
    const bool on = w.value & 0x20, was = b0[w.chip][ch] & 0x20;
    b0[w.chip][ch] = w.value;
    if (channel < 0 || on == was) continue;
    const long tick = std::lround(w.seconds * kHscHz);
    events.push_back(on ? KeyEvent{tick, channel, true, a0[w.chip][ch] | (w.value & 3) << 8, (w.value >> 2) & 7}
                        : KeyEvent{tick, channel, false, 0, 0});
  }
  // Within a tick, in the order of the tune's channels (the RAD player
  // goes through them in order too, but two register sets interleave).
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.tick < b.tick || (a.tick == b.tick && a.channel < b.channel);
  });
  return events;
}

TEST(TuneFormats, EachLoadsInItsKindsPlayerAtTheRateItAsksFor) {
  const struct {
    std::string_view format;
    double hz;
    const char* type;
  } cases[] = {
      {"hsc", 18.2, "HSC"},
      {"rad", content::kRadTimerHz, "Reality ADlib Tracker (version 1)"},
      {"imf", content::kImfHz, "IMF"},
      {"dro", content::kDroHz, "DOSBox Raw OPL v2.0"},
  };
  for (const auto& c : cases) {
    const auto module = written(c.format, our_tune());
    content::RecordingOpl chip;
    const auto player = make_module_player(*find_module_kind(c.format), &chip, module.data(), module.size());
    ASSERT_TRUE(player) << c.format;
    EXPECT_FLOAT_EQ(player->getrefresh(), static_cast<float>(c.hz)) << c.format;
    EXPECT_NE(player->gettype().find(c.type), std::string::npos) << c.format << ": " << player->gettype();
  }
}

TEST(TuneFormats, TheBuildWritesTheTestModulesFromOurTune) {
  for (const auto format : content::kTuneFormats) {
    const std::string file = read_text(std::string(BBSTRO_TEST_MODULES) + "/tune." + std::string(format));
    const auto module = written(format, our_tune());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), module) << format;
  }
}

// The dumps' writes, made by their players, against the HSC player's own
// (the writes of its loading first: the song's set-up), each within a tick
// of the format; then the song comes round at its loop.
TEST(TuneFormats, TheDumpsMakeTheHscPlayersWritesInOrderAtTheirTimes) {
  const auto hsc = hsc_song(our_tune());
  ASSERT_GT(hsc.writes.size(), 1000u);
  const double end = hsc.end_seconds;
  EXPECT_NEAR(end, static_cast<double>(hsc.updates) / hsc.first_refresh, 1e-6);
  const struct {
    std::string_view format;
    double tick;
  } cases[] = {{"imf", 1 / content::kImfHz}, {"dro", 1 / content::kDroHz}};
  for (const auto& c : cases) {
    const auto dump = play(c.format, written(c.format, our_tune()), end + 2, true);
    std::vector<content::OplWrite> first_pass, after;
    for (std::size_t i = dump.load_writes; i < dump.writes.size(); ++i) {
      const auto& w = dump.writes[i];
      if (c.format == "imf" && w.reg == 0) continue;  // the IMF's marks of time
      (w.seconds < end - c.tick / 2 ? first_pass : after).push_back(w);
    }
    ASSERT_EQ(first_pass.size(), hsc.writes.size()) << c.format;
    for (std::size_t i = 0; i < first_pass.size(); ++i) {
      const auto &a = first_pass[i], &b = hsc.writes[i];
      ASSERT_EQ(a.reg, b.reg) << c.format << " write " << i;
      ASSERT_EQ(a.value, b.value) << c.format << " write " << i;
      ASSERT_EQ(a.chip, 0) << c.format << " write " << i;
      ASSERT_NEAR(a.seconds, b.seconds, c.tick + 1e-6) << c.format << " write " << i;
    }
    if (c.format == "imf") {
      // The IMF player goes round by itself: the song's first write again,
      // at the loop.
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front().reg, hsc.writes.front().reg);
      EXPECT_EQ(after.front().value, hsc.writes.front().value);
      EXPECT_NEAR(after.front().seconds, end, c.tick + 1e-6);
    } else {
      // The DRO player stops at the end of its data, which is the loop.
      EXPECT_TRUE(after.empty());
      ASSERT_TRUE(dump.ended);
      EXPECT_NEAR(dump.end_seconds, end, c.tick + 1e-6);
      const auto module = written("dro", our_tune());
      const std::uint32_t ms = module[16] | module[17] << 8 | module[18] << 16 | module[19] << 24;
      EXPECT_EQ(ms, static_cast<std::uint32_t>(std::lround(end * 1000)));
    }
  }
}

// RAD writes each instrument's registers as it strikes a note (HSC sets
// them once), with the OPL3's left and right bits in C0h (bits an OPL2
// ignores), and writes the OPL3's second set at its start: the keys and
// pitches are the same. Its player reports the end as it moves to the order
// entry it has played before, at the start of the song's last row, and
// plays on: the notes after the loop are HSC's too.
TEST(TuneFormats, TheRadStrikesTheHscNotesOnTheSameChannelsAtTheSameTimes) {
  const struct {
    const char* name;
    std::string text;
    int last_row_ticks;
  } cases[] = {
      {"our tune", our_tune(), 2},
      {"a break to the next pattern (01) and key offs",
       source("lead c4 d4 off e4/01 .:60\nhat c6:2 c6/1 b7:61", "lead [f#3 a3]*32\nhat [c0 .]*32"), 2},
      {"speeds (F0 to FF), one each row", source("lead [c4/F0 d4/F1 e4/F7 g4/FF]*16", "lead [c4/F3 .]*32"), 4},
      {"effects the HSC player does nothing with (06, 10, 30, 5x)", source("lead c4/06 c4/10 c4/20 c4/30 c4/57 .:59"),
       2},
  };
  for (const auto& c : cases) {
    const double end = hsc_song(c.text).end_seconds, past = end + 10;
    // Both played on ten seconds past the loop: the notes go round again.
    const auto hsc = play("hsc", written("hsc", c.text), past, true);
    const auto rad = play("rad", written("rad", c.text), past, true);
    const auto expected = key_events(hsc, past, hsc_channel);
    const auto first_pass = key_events(hsc, end, hsc_channel);
    ASSERT_GT(first_pass.size(), 2u) << c.name;
    ASSERT_GT(expected.size(), first_pass.size()) << c.name;
    EXPECT_EQ(key_events(rad, past, hsc_channel), expected) << c.name;
    ASSERT_TRUE(rad.ended) << c.name;
    EXPECT_NEAR(rad.end_seconds, end - c.last_row_ticks / kHscHz, 1e-6) << c.name;
  }
}

TEST(RadWriter, LaysOutTheHeaderInstrumentsOrderAndPackedLines) {
  const auto m = written("rad", source("lead c4 off .:62", "", "order 1 0 1\n"));
  EXPECT_EQ(std::string(m.begin(), m.begin() + 16), "RAD by REALiTY!!");
  EXPECT_EQ(m[16], 0x10);
  EXPECT_EQ(m[17], 0x42);  // the slow timer, speed 2
  // Instruments 1 to 9, slots 0 to 8 of the HSC module, their first eleven
  // bytes.
  const auto hsc = written("hsc", source("lead c4 off .:62", "", "order 1 0 1\n"));
  std::size_t at = 18;
  for (int i = 0; i < 9; ++i, at += 12) {
    ASSERT_EQ(m[at], i + 1);
    for (int b = 0; b < 11; ++b) EXPECT_EQ(m[at + 1 + b], hsc[i * 12 + b]) << "instrument " << i << " byte " << b;
  }
  EXPECT_EQ(m[at++], 0);
  const std::vector<std::uint8_t> order(m.begin() + at, m.begin() + at + 4);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{3, 1, 0, 1}));
  at += 4;
  const std::size_t pattern0 = m[at] | m[at + 1] << 8;
  EXPECT_EQ(m[at + 2] | m[at + 3] << 8, 0);  // pattern 1 is empty: not held
  EXPECT_EQ(pattern0, at + 64);
  // Line 0: channel 0 (the last), C of octave 4 with instrument 1; line 1
  // (the last): a key off.
  const std::vector<std::uint8_t> lines(m.begin() + static_cast<long>(pattern0), m.end());
  EXPECT_EQ(lines, (std::vector<std::uint8_t>{0x00, 0x80, 0x41, 0x10, 0x81, 0x80, 0x0F, 0x00}));
}

TEST(RadWriter, RefusesWhatRadCannotPlayAsTheHscPlayerDoes) {
  std::string many;
  for (int p = 2; p < 33; ++p) many += "pattern " + std::to_string(p) + "\n";
  const struct {
    const char* name;
    std::string text;
    const char* refusal;
  } cases[] = {
      {"a fade-in (03)", source("lead .:5 .:1/03 .:58"), "pattern 0 row 5 channel 0: effect 03, a fade-in"},
      {"percussion (05)", source("lead c4/05 .:63"), "effect 05, six-voice mode with percussion"},
      {"an effect HSC does not know (02)", source("lead c4/02 .:63"), "not an effect the HSC player knows"},
      {"an effect HSC does not know (4x)", source("lead c4/42 .:63"), "not an effect the HSC player knows"},
      {"a slide up (13)", source("lead c4 .:1/13 .:62"), "row 1 channel 0: effect 13, a slide of the pitch"},
      {"a slide down (2F)", source("lead c4/2F .:63"), "a slide of the pitch in one step"},
      {"a feedback (64)", source("lead c4/64 .:63"), "feedback"},
      {"a carrier volume (A5)", source("lead c4/A5 .:63"), "a volume that holds"},
      {"an instrument volume (C5)", source("lead c4/C5 .:63"), "a volume that holds"},
      {"a modulator volume (B5)", source("hat c4/B5 .:63"), "channel 8: effect B5, a volume of the modulator"},
      {"a jump to an order entry (D1)", source("lead c4/D1 .:63"), "a jump to an order entry"},
      {"a fine tune", "instrument 2 x\n voice finetune=3\n" + source(""), "instrument 2: a fine tune"},
      {"33 patterns", source("", "", "") + many + "order 0\n", "33 patterns: RAD v1 holds 32"},
  };
  for (const auto& c : cases) {
    content::Tune tune;
    std::string error;
    ASSERT_TRUE(content::parse_tune(c.text, tune, error)) << c.name << ": " << error;
    std::vector<std::uint8_t> module;
    EXPECT_FALSE(content::write_rad(tune, module, error)) << c.name;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(module.empty()) << c.name;
  }
}

// A recording made by hand: writes at whole ticks of the format, the end
// where the song loops.
content::OplRecording by_hand(const std::vector<long>& ticks, long end, double hz) {
  content::OplRecording r;
  for (std::size_t i = 0; i < ticks.size(); ++i)
    r.writes.push_back({ticks[i] / hz, 0, static_cast<std::uint8_t>(0xA0 + i % 9), static_cast<std::uint8_t>(i)});
  r.end_seconds = end / hz;
  r.ended = true;
  return r;
}

TEST(DumpWriters, KeepEveryWritesTickAndTheLoopWhateverTheGaps) {
  const struct {
    const char* name;
    std::vector<long> ticks;
    long end;
  } cases[] = {
      {"an even rest before the end", {0, 0, 10}, 20},
      {"an odd rest before the end", {0, 10}, 21},
      {"a rest of two ticks", {0, 3}, 5},
      {"a first write after the start", {5, 6}, 40},
      {"gaps of 256, 257 and 300 ticks", {0, 256, 513, 813}, 900},
      {"a gap longer than a 16-bit delay", {0, 70000}, 70100},
  };
  const struct {
    std::string_view format;
    double hz;
    bool (*write)(const content::OplRecording&, std::vector<std::uint8_t>&, std::string&);
  } formats[] = {{"imf", content::kImfHz, content::write_imf}, {"dro", content::kDroHz, content::write_dro}};
  for (const auto& f : formats)
    for (const auto& c : cases) {
      const auto recording = by_hand(c.ticks, c.end, f.hz);
      std::vector<std::uint8_t> file;
      std::string error;
      ASSERT_TRUE(f.write(recording, file, error)) << f.format << " " << c.name << ": " << error;
      const auto played = play(f.format, file, (c.end + 50) / f.hz, true);
      std::vector<content::OplWrite> writes;
      for (std::size_t i = played.load_writes; i < played.writes.size(); ++i)
        if (played.writes[i].reg != 0) writes.push_back(played.writes[i]);
      const std::size_t n = c.ticks.size();
      ASSERT_GE(writes.size(), n) << f.format << " " << c.name;
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(writes[i].reg, recording.writes[i].reg) << f.format << " " << c.name << " write " << i;
        EXPECT_NEAR(writes[i].seconds * f.hz, static_cast<double>(c.ticks[i]), 1e-3)
            << f.format << " " << c.name << " write " << i;
      }
      if (f.format == "imf") {
        ASSERT_GT(writes.size(), n) << c.name;  // round again, at the end
        EXPECT_EQ(writes[n].reg, recording.writes[0].reg) << c.name;
        EXPECT_NEAR(writes[n].seconds * f.hz, static_cast<double>(c.end + c.ticks[0]), 1e-3) << c.name;
      } else {
        EXPECT_EQ(writes.size(), n) << c.name;
        EXPECT_NEAR(played.end_seconds * f.hz, static_cast<double>(c.end), 1e-3) << c.name;
      }
    }
}

TEST(DumpWriters, RefuseARecordingTheyCannotCarry) {
  auto second_chip = by_hand({0, 10}, 20, 1000);
  second_chip.writes[1].chip = 1;
  auto endless = by_hand({0, 10}, 20, 1000);
  endless.ended = false;
  auto too_near = by_hand({0, 10}, 10, 1000);
  const auto near_imf = by_hand({0, 10}, 11, content::kImfHz);
  const struct {
    const char* name;
    bool (*write)(const content::OplRecording&, std::vector<std::uint8_t>&, std::string&);
    content::OplRecording recording;
    const char* refusal;
  } cases[] = {
      {"imf: a second chip", content::write_imf, second_chip, "second chip"},
      {"dro: a second chip", content::write_dro, second_chip, "second chip"},
      {"imf: no end", content::write_imf, endless, "does not come to its end"},
      {"dro: no end", content::write_dro, endless, "does not come to its end"},
      {"dro: the end at the last write", content::write_dro, too_near, "no write before the song's end"},
      {"imf: the end a tick after the last write", content::write_imf, near_imf, "less than two IMF ticks"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_FALSE(c.write(c.recording, file, error)) << c.name;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
