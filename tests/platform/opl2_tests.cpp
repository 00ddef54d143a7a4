// The FM chip as the machine's device: silence from reset, a keyed note at
// its pitch in mono through ports 388h/389h, each write heard two samples
// after the sample its machine time falls on (writes spread two samples
// apart by the emulator's buffer), the same sound whatever the pieces it is
// rendered in and whichever thread renders it, silence once all notes are
// off, and a queue that stays bounded when no one renders.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"
#include "platform/ports.h"

namespace {

using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Channel 0 as a plain sine voice on the carrier, sustained, key on at
// frequency number fnum in block `block`.
Writes sine_voice(int fnum, int block) {
  return {
      {0x20, 0x21},  // modulator: sustained, multiplier 1
      {0x23, 0x21},  // carrier: sustained, multiplier 1
      {0x40, 0x3F},  // modulator silent: no frequency modulation
      {0x43, 0x00},  // carrier loudest
      {0x60, 0xF0},
      {0x63, 0xF0},  // instant attack, no decay
      {0x80, 0x0F},
      {0x83, 0x0F},
      {0xC0, 0x00},
      {0xA0, static_cast<std::uint8_t>(fnum & 0xFF)},
      {0xB0, static_cast<std::uint8_t>(0x20 | (block << 2) | (fnum >> 8))},
  };
}

void write_all(pc::Opl2& chip, pc::MachineTime t, const Writes& writes) {
  for (const auto& [reg, value] : writes) chip.write(t, reg, value);
}

// The earliest machine time that falls on sample k.
pc::MachineTime time_of_sample(std::int64_t k) {
  return static_cast<pc::MachineTime>((static_cast<pc::WideInt>(k) * pc::kNanosPerSecond + pc::Opl2::kRate - 1) /
                                      pc::Opl2::kRate);
}

// The sound up to machine time t.
std::vector<std::int16_t> render_to(pc::Opl2& chip, pc::MachineTime t) {
  std::vector<std::int16_t> out;
  chip.render_until(t, [&](const std::int16_t* s, std::size_t n) { out.insert(out.end(), s, s + n); });
  return out;
}

// The next n samples.
std::vector<std::int16_t> render(pc::Opl2& chip, std::uint64_t& made, int n) {
  std::vector<std::int16_t> out;
  made = chip.render_until(time_of_sample(static_cast<std::int64_t>(made) + n),
                           [&](const std::int16_t* s, std::size_t k) { out.insert(out.end(), s, s + k); });
  return out;
}

int peak(const std::vector<std::int16_t>& s, std::size_t from = 0) {
  int p = 0;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
  return p;
}

TEST(Opl2, AFreshChipIsSilent) {
  pc::Opl2 chip;
  std::uint64_t made = 0;
  EXPECT_EQ(peak(render(chip, made, 4096)), 0);
  EXPECT_EQ(made, 4096u);
}

TEST(Opl2, AKeyedNoteThroughThePortsSoundsAtItsPitchInMono) {
  pc::NullHost host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  // Frequency number 577 in block 4: 577 x 49,716 / 2^16 = 437.7 Hz.
  for (const auto& [reg, value] : sine_voice(577, 4)) {
    pc::port_write(0x388, reg);
    pc::port_write(0x389, value);
  }
  EXPECT_EQ(pc::port_read(0x388), 0x00) << "status: no timer expired";
  std::uint64_t made = 0;
  render(m.opl2, made, pc::Opl2::kRate / 10);  // the attack
  std::vector<std::int16_t> second = render(m.opl2, made, pc::Opl2::kRate);
  int rising = 0;
  for (std::size_t i = 1; i < second.size(); ++i) {
    if (second[i - 1] < 0 && second[i] >= 0) ++rising;
  }
  EXPECT_NEAR(rising, 577.0 * pc::Opl2::kRate / 65536.0, 2.0);
  EXPECT_GT(peak(second), 2000);
}

TEST(Opl2, TheDataPortWritesTheRegisterLastIndexedAtTheMachinesTime) {
  struct Recorder : pc::NullHost {
    std::vector<std::tuple<pc::MachineTime, std::uint8_t, std::uint8_t>> told;
    void opl_write(pc::MachineTime t, std::uint8_t reg, std::uint8_t value) override {
      told.emplace_back(t, reg, value);
    }
  } host;
  pc::Machine m(host);
  pc::MachineScope scope(m);
  m.now = pc::from_seconds(0.5);
  pc::port_write(0x388, 0xB0);
  pc::port_write(0x389, 0x31);
  pc::port_write(0x389, 0x32);  // the index stays
  ASSERT_EQ(host.told.size(), 2u);
  EXPECT_EQ(host.told[0], std::make_tuple(m.now, std::uint8_t{0xB0}, std::uint8_t{0x31}));
  EXPECT_EQ(host.told[1], std::make_tuple(m.now, std::uint8_t{0xB0}, std::uint8_t{0x32}));
  EXPECT_EQ(m.opl2.queued_writes(), 2u);
  render_to(m.opl2, m.now);
  EXPECT_EQ(m.opl2.queued_writes(), 2u) << "due at the sample of 0.5 s, which is not made yet";
  render_to(m.opl2, m.now + 1'000'000);
  EXPECT_EQ(m.opl2.queued_writes(), 0u);
}

// The whole voice written at one machine time: samples before that time's
// sample are silent; a time later within the same sample sounds the same;
// one a sample later sounds one sample later.
TEST(Opl2, WritesAnywhereInASampleSoundTheSameAndASampleLaterOneSampleLater) {
  constexpr std::int64_t kAt = 3000;
  const pc::MachineTime first = time_of_sample(kAt);
  const pc::MachineTime last = time_of_sample(kAt + 1) - 1;
  ASSERT_EQ(pc::Opl2::sample_at(first), static_cast<std::uint64_t>(kAt));
  ASSERT_EQ(pc::Opl2::sample_at(last), static_cast<std::uint64_t>(kAt));
  auto sound_of_key_on_at = [](pc::MachineTime t) {
    pc::Opl2 chip;
    write_all(chip, t, sine_voice(577, 4));
    return render_to(chip, pc::from_seconds(0.2));
  };
  const std::vector<std::int16_t> a = sound_of_key_on_at(first);
  const std::vector<std::int16_t> b = sound_of_key_on_at(last);
  const std::vector<std::int16_t> c = sound_of_key_on_at(last + 1);
  ASSERT_EQ(a.size(), pc::Opl2::sample_at(pc::from_seconds(0.2)));
  EXPECT_EQ(peak(std::vector<std::int16_t>(a.begin(), a.begin() + kAt)), 0);
  EXPECT_GT(peak(a, kAt), 2000);
  EXPECT_EQ(a, b);
  ASSERT_EQ(c.size(), a.size());
  EXPECT_NE(a, c);
  EXPECT_TRUE(std::equal(a.begin(), a.end() - 1, c.begin() + 1)) << "one sample later";
}

// When a write is first heard. Channels 0 and 1 hold a sine voice written
// at machine time 0 (its twenty registers, the last heard from sample 43),
// keyed on later; the sample a key-on is first heard from is the first that
// differs from the same chip without it.
constexpr int kFnum = 577, kBlock = 4;
constexpr std::uint8_t kKeyOn = 0x20 | (kBlock << 2) | (kFnum >> 8);

// The voice of sine_voice on channel ch (0-2: its operators' registers and
// its own are channel 0's plus ch), without its key-on.
void voice_without_key_on(pc::Opl2& chip, int ch) {
  for (const auto& [reg, value] : sine_voice(kFnum, kBlock)) {
    if (reg == 0xB0) continue;  // the key-on
    chip.write(0, static_cast<std::uint8_t>(reg + ch), value);
  }
}

// The first sample at which two sounds differ (their length if none).
std::size_t first_difference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// The sample from which a chip with a voice on channels 0 and 1 and the
// given key-ons (register, machine time) first sounds unlike the same chip
// with all key-ons but the last.
std::size_t sample_last_key_on_is_heard(const std::vector<std::pair<std::uint8_t, pc::MachineTime>>& key_ons) {
  pc::Opl2 with, without;
  for (pc::Opl2* chip : {&with, &without}) {
    voice_without_key_on(*chip, 0);
    voice_without_key_on(*chip, 1);
  }
  for (std::size_t i = 0; i < key_ons.size(); ++i) {
    with.write(key_ons[i].second, key_ons[i].first, kKeyOn);
    if (i + 1 < key_ons.size()) without.write(key_ons[i].second, key_ons[i].first, kKeyOn);
  }
  const pc::MachineTime end = time_of_sample(4000);
  const std::vector<std::int16_t> a = render_to(with, end), b = render_to(without, end);
  EXPECT_GT(peak(a), 0) << "the key-on is heard";
  return first_difference(a, b);
}

struct HeardCase {
  const char* name;
  std::int64_t sample;   // the sample the key-on's machine time falls on
  pc::MachineTime into;  // nanoseconds into that sample (-1: its last)
  std::size_t heard;     // the first sample it is heard from
};

class Opl2Write : public ::testing::TestWithParam<HeardCase> {};

// A lone write is applied after the emulator has made the sample its time
// falls on, n, and the emulator's output runs behind what it makes: it is
// heard from sample n + 2, from anywhere in sample n.
TEST_P(Opl2Write, IsFirstHeardTwoSamplesAfterTheSampleItFallsOn) {
  const HeardCase& c = GetParam();
  const pc::MachineTime t = c.into < 0 ? time_of_sample(c.sample + 1) - 1 : time_of_sample(c.sample) + c.into;
  ASSERT_EQ(pc::Opl2::sample_at(t), static_cast<std::uint64_t>(c.sample));
  EXPECT_EQ(sample_last_key_on_is_heard({{0xB0, t}}), c.heard);
}

INSTANTIATE_TEST_SUITE_P(Times, Opl2Write,
                         ::testing::Values(HeardCase{"sample_start", 3000, 0, 3002},
                                           HeardCase{"a_third_in", 3000, 6705, 3002},
                                           HeardCase{"sample_end", 3000, -1, 3002},
                                           HeardCase{"next_sample_start", 3001, 0, 3003},
                                           HeardCase{"later", 3456, 10000, 3458}),
                         [](const ::testing::TestParamInfo<HeardCase>& p) { return p.param.name; });

// Buffered writes are kept two samples apart: a write less than two
// samples after the one before it is heard two samples after that one.
TEST(Opl2, AWriteSoonAfterAnotherIsHeardTwoSamplesAfterIt) {
  const struct {
    std::int64_t gap;   // samples from the first key-on's to the second's
    std::size_t heard;  // the second one's first sample heard
  } cases[] = {{0, 3004}, {1, 3004}, {2, 3004}, {3, 3005}, {5, 3007}};
  const pc::MachineTime first = time_of_sample(3000) + 100;
  EXPECT_EQ(sample_last_key_on_is_heard({{0xB0, first}}), 3002u);
  for (const auto& c : cases) {
    EXPECT_EQ(sample_last_key_on_is_heard({{0xB0, first}, {0xB1, first + time_of_sample(c.gap)}}), c.heard)
        << "gap " << c.gap;
  }
  // Both in the same sample, at the same moment: the same.
  EXPECT_EQ(sample_last_key_on_is_heard({{0xB0, first}, {0xB1, first}}), 3004u);
}

// A burst of writes is spread out: the voice's twenty registers written
// in sample 0 take the emulator's samples 5, 7, ... 43, and a key-on any
// sooner than that waits its turn after them.
TEST(Opl2, ABurstOfWritesIsSpreadTwoSamplesApart) {
  const struct {
    std::int64_t at;    // the key-on's sample
    std::size_t heard;  // its first sample heard
  } cases[] = {{0, 45}, {20, 45}, {42, 45}, {43, 45}, {44, 46}, {100, 102}};
  for (const auto& c : cases) {
    EXPECT_EQ(sample_last_key_on_is_heard({{0xB0, time_of_sample(c.at)}}), c.heard) << "key-on at sample " << c.at;
  }
}

TEST(Opl2, ThePiecesItIsRenderedInDoNotChangeTheSound) {
  // A note, changed and keyed off and on again at odd times.
  auto play = [](pc::Opl2& chip) {
    write_all(chip, 1'234'567, sine_voice(400, 5));
    chip.write(31'000'001, 0xA0, 0x10);
    chip.write(52'345'678, 0xB0, 0x11);
    chip.write(52'345'679, 0xB0, 0x31);
    chip.write(80'000'000, 0x43, 0x10);
  };
  const pc::MachineTime end = pc::from_seconds(0.2);
  pc::Opl2 whole;
  play(whole);
  const std::vector<std::int16_t> a = render_to(whole, end);

  pc::Opl2 pieces;
  play(pieces);
  std::vector<std::int16_t> b;
  auto keep = [&](const std::int16_t* s, std::size_t n) { b.insert(b.end(), s, s + n); };
  // Pieces of one sample, of the emulator's own piece and either side of
  // it, a call that makes nothing and one that goes back.
  std::uint64_t made = 0;
  for (int n : {1, 511, 512, 513, 1024, 0, 2439})
    made = pieces.render_until(time_of_sample(static_cast<std::int64_t>(made) + n), keep);
  pieces.render_until(1000, keep);
  for (pc::MachineTime t = 1'234'567; t < end; t += 7'777'777) pieces.render_until(t, keep);
  pieces.render_until(end, keep);
  ASSERT_EQ(b.size(), a.size());
  EXPECT_EQ(a, b);
  EXPECT_GT(peak(a), 2000);
}

// The writes a host takes instead of rendering (the page's audio thread
// renders them on a chip of its own): given to another chip at their machine
// times, taken at whatever points, they make the sound the chip itself makes.
TEST(Opl2, TakenWritesGivenToAnotherChipMakeTheSameSound) {
  auto play = [](pc::Opl2& chip) {
    write_all(chip, 1'234'567, sine_voice(400, 5));
    chip.write(31'000'001, 0xA0, 0x10);
    chip.write(52'345'678, 0xB0, 0x11);
    chip.write(52'345'679, 0xB0, 0x31);
    chip.write(80'000'000, 0x43, 0x10);
    chip.write(time_of_sample(5000), 0xB0, 0x11);
  };
  const pc::MachineTime end = pc::from_seconds(0.2);
  pc::Opl2 whole;
  play(whole);
  const std::vector<std::int16_t> a = render_to(whole, end);

  pc::Opl2 source, listener;
  play(source);
  std::vector<pc::Opl2::Write> taken;
  std::vector<std::int16_t> b;
  auto keep = [&](const std::int16_t* s, std::size_t n) { b.insert(b.end(), s, s + n); };
  // Points inside a sample, on a sample's first time, one that goes back
  // and one past the last write.
  for (pc::MachineTime t :
       {pc::MachineTime{1000}, pc::MachineTime{31'000'001}, time_of_sample(2600), pc::MachineTime{52'345'679},
        pc::MachineTime{40'000'000}, time_of_sample(5000), time_of_sample(5001), end}) {
    taken.clear();
    const std::size_t n = source.take_writes(t, taken);
    EXPECT_EQ(n, taken.size());
    for (const pc::Opl2::Write& w : taken) listener.write(w.t, w.reg, w.value);
    listener.render_until(t, keep);
  }
  EXPECT_EQ(source.queued_writes(), 0u);
  ASSERT_EQ(b.size(), a.size());
  EXPECT_EQ(a, b);
  EXPECT_GT(peak(a), 2000);
}

// take_writes hands over exactly the writes render_until would apply: those
// whose sample lies before the sample of the time asked for.
TEST(Opl2, TakeWritesLeavesTheWritesOfTheSampleAskedForQueued) {
  struct Case {
    pc::MachineTime write, take;
    std::size_t taken;
  };
  const Case cases[] = {
      {time_of_sample(10), time_of_sample(10), 0},          // its own sample: not yet
      {time_of_sample(11) - 1, time_of_sample(11) - 1, 0},  // the last time of its sample
      {time_of_sample(10), time_of_sample(11), 1},          // the next sample's first time
      {time_of_sample(11) - 1, time_of_sample(11), 1},     {0, 0, 0}, {0, 1'000'000, 1},
  };
  for (const Case& c : cases) {
    pc::Opl2 chip;
    chip.write(c.write, 0x43, 0x12);
    std::vector<pc::Opl2::Write> out;
    EXPECT_EQ(chip.take_writes(c.take, out), c.taken) << c.write << " taken at " << c.take;
    ASSERT_EQ(out.size(), c.taken);
    EXPECT_EQ(chip.queued_writes(), 1 - c.taken);
    if (c.taken) {
      EXPECT_EQ(out[0].t, c.write);
      EXPECT_EQ(out[0].reg, 0x43);
      EXPECT_EQ(out[0].value, 0x12);
    }
  }
}

// The register image: the value last written to each register, whether or
// not a render took it yet; none after a reset.
TEST(Opl2, RegistersHoldTheLastValueWrittenUntilReset) {
  pc::Opl2 chip;
  chip.write(0, 0xB0, 0x31);
  chip.write(10, 0xA0, 0x40);
  chip.write(20, 0xB0, 0x11);
  std::vector<pc::Opl2::Write> out;
  chip.take_writes(15, out);
  EXPECT_EQ(chip.registers()[0xB0], 0x11);
  EXPECT_EQ(chip.registers()[0xA0], 0x40);
  EXPECT_EQ(chip.registers()[0x43], 0x00);
  chip.reset();
  EXPECT_EQ(chip.registers()[0xB0], 0x00);
  EXPECT_EQ(chip.registers()[0xA0], 0x00);
}

TEST(Opl2, AllNotesOffLeavesSilence) {
  pc::Opl2 chip;
  write_all(chip, 0, sine_voice(577, 4));
  std::uint64_t made = 0;
  ASSERT_GT(peak(render(chip, made, pc::Opl2::kRate / 2)), 2000);
  // What the player's stop writes: 0 to registers 20h-DFh.
  for (int r = 0x20; r <= 0xDF; ++r)
    chip.write(time_of_sample(static_cast<std::int64_t>(made)), static_cast<std::uint8_t>(r), 0);
  render(chip, made, pc::Opl2::kRate / 5);
  EXPECT_LE(peak(render(chip, made, pc::Opl2::kRate / 2)), 1);
}

TEST(Opl2, ResetSilencesASoundingChipAndForgetsItsQueue) {
  pc::Opl2 chip;
  write_all(chip, 0, sine_voice(577, 4));
  std::uint64_t made = 0;
  ASSERT_GT(peak(render(chip, made, pc::Opl2::kRate / 10)), 2000);
  chip.write(pc::from_seconds(1.0), 0xB0, 0x31);  // a key on still to come
  chip.write_index(0x43);
  chip.reset();
  EXPECT_EQ(chip.queued_writes(), 0u);
  EXPECT_EQ(chip.index(), 0);
  made = 0;
  render(chip, made, pc::Opl2::kRate / 5);
  EXPECT_LE(peak(render(chip, made, 2 * pc::Opl2::kRate)), 1);
  EXPECT_EQ(made, static_cast<std::uint64_t>(pc::Opl2::kRate / 5 + 2 * pc::Opl2::kRate)) << "counted from the reset";
}

TEST(Opl2, WritesNoOneRendersAreKeptOnlyUpToTheBoundThenDropped) {
  pc::Opl2 chip;
  // Ten times the bound, as an hour of music would write.
  const std::size_t writes = 10 * pc::Opl2::kMaxQueuedWrites;
  std::size_t most = 0;
  for (std::size_t i = 0; i < writes; ++i) {
    chip.write(static_cast<pc::MachineTime>(i) * 1000, 0xB0, 0x20);
    if (i % 1024 == 0) most = std::max(most, chip.queued_writes());
  }
  most = std::max(most, chip.queued_writes());
  EXPECT_LE(most, pc::Opl2::kMaxQueuedWrites);
  EXPECT_GT(most, pc::Opl2::kMaxQueuedWrites - 1024) << "kept up to the bound";
  EXPECT_EQ(chip.queued_writes(), 0u) << "taken as unheard: nothing kept";
  // A renderer again: writes are kept and heard from then on.
  const pc::MachineTime t = static_cast<pc::MachineTime>(writes) * 1000;
  render_to(chip, t);
  write_all(chip, t, sine_voice(577, 4));
  EXPECT_EQ(chip.queued_writes(), sine_voice(577, 4).size());
  std::vector<std::int16_t> after = render_to(chip, t + pc::from_seconds(0.2));
  EXPECT_GT(peak(after), 2000);
}

// The machine's thread writes while another renders, as in the window: with
// the renderer never asking past the writes made so far, the sound is the
// one rendered on a single thread.
TEST(Opl2, RenderingOnAnotherThreadGivesTheSameSound) {
  std::vector<std::tuple<pc::MachineTime, std::uint8_t, std::uint8_t>> script;
  std::uint32_t x = 2463534242u;
  pc::MachineTime t = 0;
  for (const auto& [reg, value] : sine_voice(500, 4)) script.emplace_back(t, reg, value);
  for (int i = 0; i < 4000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    t += x % 200'000;
    const std::uint8_t regs[] = {0xA0, 0xB0, 0x43, 0x63, 0xC0};
    script.emplace_back(t, regs[x % 5], static_cast<std::uint8_t>((x >> 8) | (regs[x % 5] == 0xB0 ? 0x20 : 0)));
  }
  const pc::MachineTime end = t + pc::from_seconds(0.05);

  pc::Opl2 alone;
  for (const auto& [when, reg, value] : script) alone.write(when, reg, value);
  const std::vector<std::int16_t> expected = render_to(alone, end);

  pc::Opl2 chip;
  std::atomic<pc::MachineTime> written{-1};  // every write up to here is made
  std::thread writer([&] {
    for (const auto& [when, reg, value] : script) {
      written.store(when - 1);
      chip.write(when, reg, value);
    }
    written.store(end);
  });
  std::vector<std::int16_t> heard;
  auto keep = [&](const std::int16_t* s, std::size_t n) { heard.insert(heard.end(), s, s + n); };
  for (;;) {
    const pc::MachineTime upto = written.load();
    chip.render_until(upto, keep);
    if (upto == end) break;
    std::this_thread::yield();
  }
  writer.join();
  EXPECT_EQ(heard, expected);
  EXPECT_GT(peak(expected), 1000);
}

}  // namespace
