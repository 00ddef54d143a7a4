// The headless host on small programs of our own: one trace line per
// retrace at its start time, frames asked for and only those, console text
// in UTF-8, keys typed at their times, sound rendered at the writes' times,
// and the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless/capture.h"
#include "media/media.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "support/host_test_support.h"

namespace {

using host_test::fresh_folder;
using host_test::read_file;

// Waits for the start of the next vertical retrace the way the show does.
void wait_retrace() {
  while (pc::port_read(0x3DA) & 8) {
  }
  while (!(pc::port_read(0x3DA) & 8)) {
  }
}

void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) wait_retrace();
}

// What the programs below saw, for the tests to compare with the files.
struct Seen {
  std::vector<std::uint64_t> marks;                            // next retrace number at each step of the program
  pc::MachineTime end = 0;                                     // machine time when the program ended
  std::vector<std::pair<pc::MachineTime, std::uint8_t>> keys;  // time and code of each key read
  bool exit_procedure_ran = false;
};
Seen g_seen;

void mark() { g_seen.marks.push_back(pc::current_machine().next_retrace); }
void tick_handler() {}

// Mode 13h, then the timer handler installed, then mode 3 with a preset row
// scan of 7, then the handler removed.
void trace_program() {
  pc::bios_set_video_mode(0x13);
  wait_retraces(5);
  mark();
  pc::set_interrupt_vector(0x1C, tick_handler);
  wait_retraces(5);
  mark();
  pc::bios_set_video_mode(3);
  pc::port_write(0x3D4, 8);
  pc::port_write(0x3D5, 7);
  wait_retraces(5);
  mark();
  pc::set_interrupt_vector(0x1C, nullptr);
  wait_retraces(3);
  g_seen.end = pc::current_machine().now;
}

host::CaptureOptions options_for(const std::filesystem::path& folder) {
  host::CaptureOptions o;
  o.out = (folder / "out").string();
  o.dos_directory = folder.string();
  return o;
}

TEST(Capture, WritesOneTraceLinePerRetraceAtItsStartTime) {
  g_seen = {};
  const auto folder = fresh_folder();
  const host::CaptureOptions o = options_for(folder);
  ASSERT_EQ(host::run_capture(o, trace_program), 0);
  ASSERT_EQ(g_seen.marks.size(), 3u);

  const auto lines = host_test::lines_of(read_file(folder / "out" / "trace.jsonl"));
  // Every retrace that started up to the program's end, from 0.
  ASSERT_EQ(lines.size(), pc::retrace_at_or_before(g_seen.end) + 1);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    host_test::TraceLine line;
    ASSERT_TRUE(host_test::parse_trace_line(lines[n], line)) << lines[n];
    EXPECT_EQ(line.frame, n);
    EXPECT_EQ(line.t, host_test::seconds_text(pc::retrace_start(n))) << "frame " << n;
    const bool music = n >= g_seen.marks[0] && n < g_seen.marks[2];
    EXPECT_EQ(line.music, music ? "playing" : "idle") << "frame " << n;
    const bool text = n >= g_seen.marks[1];
    EXPECT_EQ(line.mode, text ? 3u : 19u) << "frame " << n;
    EXPECT_EQ(line.preset, text ? 7u : 0u) << "frame " << n;
  }
}

// Draws pixel x of row 10 in colour x (x < 256), sets DAC entry 200 to an
// odd colour, then switches to text and writes a white-on-blue 'A'.
void frames_program() {
  pc::bios_set_video_mode(0x13);
  std::uint8_t* screen = pc::real_memory(0xA000, 0);
  for (int x = 0; x < 256; ++x) screen[10 * 320 + x] = static_cast<std::uint8_t>(x);
  pc::port_write(0x3C8, 200);
  pc::port_write(0x3C9, 63);
  pc::port_write(0x3C9, 1);
  pc::port_write(0x3C9, 32);
  wait_retraces(12);
  mark();
  pc::bios_set_video_mode(3);
  pc::set_text_colour(15);
  pc::write_memory_word(0xB800, 0, 0x1F41);  // 'A', white on blue
  wait_retraces(10);
}

std::vector<std::string> frame_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Capture, WritesExactlyTheFramesAskedFor) {
  g_seen = {};
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  o.frames = {{3, 5}, {9, 9}};
  o.every = 7;
  ASSERT_EQ(host::run_capture(o, frames_program), 0);
  std::vector<std::string> expected;
  const auto total = host_test::lines_of(read_file(folder / "out" / "trace.jsonl")).size();
  ASSERT_GE(total, 15u);
  for (std::uint64_t n = 0; n < total; ++n) {
    if ((n >= 3 && n <= 5) || n == 9 || n % 7 == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(n));
      expected.push_back(name);
    }
  }
  EXPECT_EQ(frame_files(folder / "out" / "frames"), expected);
}

TEST(Capture, WritesNoFramesWhenNoneAreAskedFor) {
  g_seen = {};
  const auto folder = fresh_folder();
  ASSERT_EQ(host::run_capture(options_for(folder), frames_program), 0);
  EXPECT_TRUE(frame_files(folder / "out" / "frames").empty());
}

TEST(Capture, GraphicsFramesAreIndexedWithTheDacAsPaletteAndTextFramesRgb) {
  g_seen = {};
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  o.every = 1;
  ASSERT_EQ(host::run_capture(o, frames_program), 0);
  const auto graphics_frame = g_seen.marks[0] - 1;  // the last one shown in mode 13h
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(graphics_frame));
  const auto graphics_path = folder / "out" / "frames" / name;

  // An 8-bit palette image: bit depth 8, colour type 3 in the header.
  const std::string bytes = read_file(graphics_path);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[24]), 8);
  EXPECT_EQ(static_cast<unsigned char>(bytes[25]), 3);

  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(host_test::read_png_file(graphics_path, w, h, rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  // Entry 200 as the program set it, each component widened v<<2 | v>>4.
  const std::uint8_t* p200 = &rgb[3 * (10 * 320 + 200)];
  EXPECT_EQ(p200[0], 255);
  EXPECT_EQ(p200[1], 4);
  EXPECT_EQ(p200[2], 130);
  // Entry 15 of the mode's default palette is white, entry 0 black.
  const std::uint8_t* p15 = &rgb[3 * (10 * 320 + 15)];
  EXPECT_EQ(p15[0], 255);
  EXPECT_EQ(p15[1], 255);
  EXPECT_EQ(p15[2], 255);
  EXPECT_EQ(rgb[3 * (11 * 320 + 15)], 0);

  const auto text_frame = g_seen.marks[0] + 2;
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(text_frame));
  ASSERT_TRUE(host_test::read_png_file(folder / "out" / "frames" / name, w, h, rgb));
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 400);
  // The top left cell: blue background around a white glyph.
  bool white = false, blue = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      const std::uint8_t* c = &rgb[3 * (y * 720 + x)];
      white |= c[0] == 255 && c[1] == 255 && c[2] == 255;
      blue |= c[0] == 0 && c[1] == 0 && c[2] == 170;
    }
  }
  EXPECT_TRUE(white);
  EXPECT_TRUE(blue);
}

void console_program() {
  pc::write_string("Caf\x82 \xB3\xC4\x01");
  pc::write_line_end();
  pc::write_char(0x07);
  // clang-format off
  pc::write_string("\x9C""5");
  // clang-format on
}

TEST(Capture, ConsoleTextIsDecodedToUtf8WithItsControls) {
  const auto folder = fresh_folder();
  ASSERT_EQ(host::run_capture(options_for(folder), console_program), 0);
  EXPECT_EQ(read_file(folder / "out" / "console.txt"), "Caf\u00E9 \u2502\u2500\u263A\r\n\a\u00A35");
}

// Reads keys until enter, noting when each code came.
void key_program() {
  for (;;) {
    const std::uint8_t c = pc::read_key();
    g_seen.keys.emplace_back(pc::current_machine().now, c);
    if (c == '\r') return;
  }
}

TEST(Capture, TypesEachKeyAtItsTime) {
  g_seen = {};
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  const auto parsed = host::parse_capture_options(
      {"--out", o.out, "--key", "0.5:a", "--key", "1.25:up", "--key", "1.25:f12", "--key", "3:enter"});
  ASSERT_TRUE(parsed.ok);
  o.keys = parsed.options.keys;
  ASSERT_EQ(host::run_capture(o, key_program), 0);
  const std::vector<std::pair<pc::MachineTime, std::uint8_t>> expected = {
      {500'000'000, 'a'}, {1'250'000'000, 0},    {1'250'000'000, 0x48},
      {1'250'000'000, 0}, {1'250'000'000, 0x86}, {3'000'000'000, '\r'}};
  EXPECT_EQ(g_seen.keys, expected);
}

void break_program() {
  for (;;) {
    pc::delay_ms(100);
    pc::write_char('.');
  }
}

TEST(Capture, CtrlBreakEndsAProgramThatChecksForIt) {
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  host::TimedKey k;
  ASSERT_TRUE(host::parse_key_name("ctrl-break", k));
  k.at = 450'000'000;
  o.keys = {k};
  EXPECT_EQ(host::run_capture(o, break_program), 255);
  EXPECT_EQ(read_file(folder / "out" / "console.txt"), "....^C\r\n");
}

void note_exit() { g_seen.exit_procedure_ran = true; }

void forever_program() {
  pc::add_exit_procedure(note_exit);
  pc::bios_set_video_mode(0x13);
  for (;;) wait_retrace();
}

TEST(Capture, StopsAtTheTimeLimitWith124AfterTheExitProcedures) {
  g_seen = {};
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  o.limit = 2 * pc::kNanosPerSecond;
  EXPECT_EQ(host::run_capture(o, forever_program), host::kTimeLimitStatus);
  EXPECT_TRUE(g_seen.exit_procedure_ran);
  const auto lines = host_test::lines_of(read_file(folder / "out" / "trace.jsonl"));
  EXPECT_EQ(lines.size(), pc::retrace_at_or_before(o.limit) + 1);
}

TEST(Capture, KeyWaitingWithoutKeysEndsAtTheLimit) {
  g_seen = {};
  const auto folder = fresh_folder();
  host::CaptureOptions o = options_for(folder);
  o.limit = 1 * pc::kNanosPerSecond;
  EXPECT_EQ(host::run_capture(o, key_program), host::kTimeLimitStatus);
  EXPECT_TRUE(g_seen.keys.empty());
}

// A steady tone from machine time 1 s, off at 2 s; the program ends at 3 s.
void tone_program() {
  auto fm = [](std::uint8_t reg, std::uint8_t value) {
    pc::port_write(0x388, reg);
    pc::port_write(0x389, value);
  };
  fm(0x20, 0x01);  // modulator: multiple 1
  fm(0x23, 0x01);  // carrier: multiple 1
  fm(0x40, 0x3F);  // modulator silent
  fm(0x43, 0x00);  // carrier loudest
  fm(0x60, 0xF0);
  fm(0x63, 0xF0);  // fast attack
  fm(0x80, 0x00);
  fm(0x83, 0x00);  // full sustain
  fm(0xC0, 0x01);  // additive
  fm(0xA0, 0x44);
  pc::delay_ms(1000);
  fm(0xB0, 0x32);  // key on, block 4
  pc::delay_ms(1000);
  fm(0xB0, 0x12);  // key off
  pc::delay_ms(1000);
}

// The loudest sample in a stretch (the chip's idle output is a few steps
// from zero, a note is thousands).
int peak(const std::string& wav, std::size_t from_sample, std::size_t to_sample) {
  int most = 0;
  for (std::size_t i = from_sample; i < to_sample; ++i) {
    std::int16_t s;
    std::memcpy(&s, &wav[44 + 2 * i], 2);
    most = std::max(most, std::abs(static_cast<int>(s)));
  }
  return most;
}

TEST(Capture, SoundFollowsTheWritesTimesToTheEnd) {
  const auto folder = fresh_folder();
  ASSERT_EQ(host::run_capture(options_for(folder), tone_program), 0);
  const std::string wav = read_file(folder / "out" / "audio.wav");
  ASSERT_GE(wav.size(), 44u);
  std::uint32_t rate = 0;
  std::uint16_t bits = 0, channels = 0;
  std::memcpy(&channels, &wav[22], 2);
  std::memcpy(&rate, &wav[24], 4);
  std::memcpy(&bits, &wav[34], 2);
  EXPECT_EQ(rate, 49716u);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(channels, 1);
  // Three seconds of sound, to the sample.
  ASSERT_EQ(wav.size() - 44, 2u * 3 * 49716);
  const std::size_t second = 49716;
  EXPECT_LT(peak(wav, 0, second - 10), 16) << "silent before the key on";
  EXPECT_GT(peak(wav, second + 10, second + 500), 1000) << "sounding right after it";
  EXPECT_GT(peak(wav, 2 * second - 500, 2 * second - 10), 1000) << "sounding up to the key off";
}

TEST(Capture, UnwritableOutputFolderIsAUsageError) {
  const auto folder = fresh_folder();
  std::ofstream(folder / "file") << "x";
  host::CaptureOptions o = options_for(folder);
  o.out = (folder / "file" / "below").string();
  EXPECT_EQ(host::run_capture(o, console_program), host::kUsageStatus);
}

}  // namespace
