// The recording that bbstro-capture and the node host write through
// host/common/recorder.h, on a small program of our own: the contract's
// files, and the hashes only when asked for; the hashes follow the pictures
// and the sound file; the reading side gives back what was written and
// names the first line that differs.
#include "host/common/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "support/host_test_support.h"

namespace {

void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) {
    while (pc::port_read(0x3DA) & 8) {
    }
    while (!(pc::port_read(0x3DA) & 8)) {
    }
  }
}

// Mode 13h for three retraces, a pixel drawn, three more; a note on the FM
// chip and two characters of console text on the way.
void small_program() {
  pc::bios_set_video_mode(0x13);
  pc::port_write(0x388, 0xB0);
  pc::port_write(0x389, 0x31);  // key on, channel 0
  wait_retraces(3);
  pc::write_memory_word(0xA000, 320 * 100 + 160, 0x0F0F);
  pc::write_char('o');
  pc::write_char('k');
  wait_retraces(3);
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs small_program into folder; the program's exit code.
int record(const std::filesystem::path& folder, bool hashes) {
  host::CaptureOptions options;
  options.out = folder.string();
  options.limit = 5 * pc::kNanosPerSecond;
  auto recorder = std::make_unique<host::RecordingHost>(options, hashes);
  std::string error;
  EXPECT_TRUE(recorder->open(error)) << error;
  auto machine = std::make_unique<pc::Machine>(*recorder);
  machine->dos.directory = folder.string();
  recorder->attach(*machine);
  const int code = pc::run_program(*machine, small_program);
  EXPECT_TRUE(recorder->finish(machine->now, error)) << error;
  return code;
}

struct FilesCase {
  const char* name;
  bool hashes;
  std::vector<std::string> files;
};

class RecordingFiles : public testing::TestWithParam<FilesCase> {};

TEST_P(RecordingFiles, AreTheContractsAndTheHashesOnlyWhenAsked) {
  const auto folder = host_test::fresh_folder();
  ASSERT_EQ(record(folder, GetParam().hashes), 0);
  EXPECT_EQ(names_in(folder), GetParam().files);
  const host::Recording r = host::read_recording(folder.string());
  EXPECT_EQ(r.trace, host_test::read_file(folder / "trace.jsonl"));
  EXPECT_EQ(r.console, "ok");
  EXPECT_FALSE(r.trace.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordingFiles,
    testing::Values(FilesCase{"capture", false, {"audio.wav", "console.txt", "trace.jsonl"}},
                    FilesCase{"hashes", true, {"audio.wav", "console.txt", "frames.txt", "sound.txt", "trace.jsonl"}}),
    [](const testing::TestParamInfo<FilesCase>& p) { return std::string(p.param.name); });

TEST(Recording, FramesHashEachRetracesPictureAndSoundHashesTheWavFile) {
  const auto folder = host_test::fresh_folder();
  ASSERT_EQ(record(folder, true), 0);
  const host::Recording r = host::read_recording(folder.string());
  const auto trace = host_test::lines_of(r.trace);
  const auto frames = host_test::lines_of(r.frames);
  ASSERT_EQ(frames.size(), trace.size());
  ASSERT_GE(frames.size(), 6u);
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string number = std::to_string(i) + " ";
    ASSERT_EQ(frames[i].rfind(number, 0), 0u) << frames[i];
    ASSERT_EQ(frames[i].size(), number.size() + 16) << frames[i];
    hashes.push_back(frames[i].substr(number.size()));
  }
  // The pixel changes the picture once: drawn as the third wait ends, at
  // the start of retrace 3 (which was shown then), it is first seen at
  // retrace 4. The hashes change there and nowhere else.
  std::vector<std::size_t> changes;
  for (std::size_t i = 1; i < hashes.size(); ++i) {
    if (hashes[i] != hashes[i - 1]) changes.push_back(i);
  }
  EXPECT_EQ(changes, std::vector<std::size_t>{4});

  const std::string wav = host_test::read_file(folder / "audio.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(r.sound, host::sound_summary(wav));
  EXPECT_EQ(r.sound.rfind("samples " + std::to_string((wav.size() - 44) / 2) + "\nfnv1a64 ", 0), 0u) << r.sound;
  // One byte of the sound otherwise gives another hash.
  std::string changed = wav;
  changed[50] = static_cast<char>(changed[50] ^ 1);
  EXPECT_NE(host::sound_summary(changed), r.sound);
}

struct DifferenceCase {
  const char* name;
  const char* expected;
  const char* actual;
  const char* message;  // "" when equal
};

class FirstDifference : public testing::TestWithParam<DifferenceCase> {};

TEST_P(FirstDifference, NamesTheFirstLineThatDiffers) {
  const DifferenceCase& c = GetParam();
  EXPECT_EQ(host::first_difference(c.expected, c.actual, "trace.jsonl"), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstDifference,
    testing::Values(DifferenceCase{"equal", "a\nb\n", "a\nb\n", ""},
                    DifferenceCase{"second_line", "a\nb\nc\n", "a\nx\nc\n",
                                   "trace.jsonl first differs at line 2:\n  expected b\n  actual   x"},
                    DifferenceCase{"a_line_short", "a\nb\n", "a\n",
                                   "trace.jsonl first differs at line 2:\n  expected b\n  actual   (no line)"},
                    DifferenceCase{"a_line_more", "a\n", "a\nb\n",
                                   "trace.jsonl first differs at line 2:\n  expected (no line)\n  actual   b"},
                    DifferenceCase{"only_the_last_newline", "a\nb\n", "a\nb", "trace.jsonl differs (line ends)"}),
    [](const testing::TestParamInfo<DifferenceCase>& p) { return std::string(p.param.name); });

}  // namespace
