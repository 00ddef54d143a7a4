// The example board with our tune as each kind of music we write (RAD, IMF,
// DRO; HSC is our own show's), built as a board's show and recorded through
// the golden closing script (board_kinds.cmake, BOARD_KINDS): the music
// plays from the picture on, the sound is never silent while it plays, the
// closing's fade ends in silence, and that silence lasts until the program
// ends with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;
using test_files::read_file;

namespace {

struct Wav {
  int rate = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t little(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// A 16-bit mono PCM WAV file's rate and samples; nullopt when it is not one.
std::optional<Wav> read_wav(const fs::path& path) {
  const std::string b = read_file(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
  Wav wav;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::size_t size = little(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > b.size()) return std::nullopt;
    if (id == "fmt ") {
      if (size < 16 || little(b, body, 2) != 1 || little(b, body + 2, 2) != 1 || little(b, body + 14, 2) != 16)
        return std::nullopt;
      wav.rate = static_cast<int>(little(b, body + 4, 4));
    } else if (id == "data") {
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), b.data() + body, wav.samples.size() * 2);
      return wav.rate > 0 ? std::optional<Wav>(wav) : std::nullopt;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

struct Stretch {
  double from = -1, to = -1;  // seconds; -1 when not found
  int stretches = 0;          // how many times the music started
};

// When the trace's music plays: from the first "playing" retrace to the
// first "idle" one after it.
Stretch music_in(const std::string& trace) {
  Stretch s;
  bool playing = false;
  for (std::size_t at = 0; at < trace.size();) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    const std::size_t t = line.find("\"t\":");
    if (t == std::string::npos) continue;
    const double seconds = std::stod(line.substr(t + 4));
    const bool now = line.find("\"music\":\"playing\"") != std::string::npos;
    if (now && !playing) {
      ++s.stretches;
      if (s.from < 0) s.from = seconds;
    }
    if (!now && playing && s.to < 0) s.to = seconds;
    playing = now;
  }
  return s;
}

int peak_to_peak(const Wav& wav, double from, double to) {
  const auto first = static_cast<std::size_t>(from * wav.rate);
  const auto last = std::min(wav.samples.size(), static_cast<std::size_t>(to * wav.rate));
  if (first >= last) return 0;
  const auto [lo, hi] = std::minmax_element(wav.samples.begin() + static_cast<std::ptrdiff_t>(first),
                                            wav.samples.begin() + static_cast<std::ptrdiff_t>(last));
  return *hi - *lo;
}

// A quarter second of the tune at its quietest still swings this far: far
// above the emulator's rounding, far below a held note.
constexpr int kHeard = 512;
constexpr double kWindow = 0.25;
// The closing's pause between the music's stop and the exit (closing.cpp).
constexpr double kFinalPause = 0.25;

class BoardKinds : public testing::TestWithParam<const char*> {};

TEST_P(BoardKinds, PlaysThroughTheShowAndTheFadeEndsInSilenceBeforeTheExit) {
  const fs::path capture = fs::path(BOARD_KINDS) / GetParam() / "capture";
  EXPECT_EQ(read_file(capture / "status.txt"), "0\n");
  const Stretch music = music_in(read_file(capture / "trace.jsonl"));
  ASSERT_GE(music.from, 0) << "the trace never says the music is playing";
  ASSERT_GT(music.to, music.from) << "the trace never says the music stopped";
  EXPECT_EQ(music.stretches, 1) << "the music stopped and started again";
  const std::optional<Wav> wav = read_wav(capture / "audio.wav");
  ASSERT_TRUE(wav) << (capture / "audio.wav").string() << " is no 16-bit mono WAV file";
  const double end = static_cast<double>(wav->samples.size()) / wav->rate;
  // Heard in every quarter second the music plays, the fade's included.
  for (double t = music.from; t + kWindow <= music.to; t += kWindow)
    EXPECT_GE(peak_to_peak(*wav, t, t + kWindow), kHeard) << "silent at " << t << " s";
  // From the stop on, one level: silence, for the closing's final pause.
  const double stop = music.to + 0.002;
  EXPECT_EQ(peak_to_peak(*wav, stop, end + 1), 0) << "sound after the music stopped at " << music.to << " s";
  EXPECT_GE(end - stop, kFinalPause - 0.02) << "the program ended " << end - music.to << " s after the music stopped";
}

INSTANTIATE_TEST_SUITE_P(OurTune, BoardKinds, testing::Values("rad", "imf", "dro"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
