// The whole show on virtual time when something goes wrong around it: a stop
// asked from outside (window closed, signal) in every phase, Ctrl-Break in
// every phase, storms of keys and every extended key in every phase, and a
// temporary file that someone removes or replaces between its staging and
// its load.
//
// The phases, with keys at 10 s and 20 s: the chatter up to about 0.1 s, the
// picture's fade-in to about 1.9 s, the dot show, the fade-out from 10 s to
// about 11.8 s, the text screen to 20 s, the typed credit line to about
// 20.6 s, the last pause to about 20.8 s.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/console.h"
#include "probe_host.h"

namespace fs = std::filesystem;
using namespace reliability;

namespace {

constexpr double kFirstKey = 10.0, kSecondKey = 20.0;

struct Phase {
  const char* name;
  double at;  // a machine time inside the phase
};
void PrintTo(const Phase& p, std::ostream* os) { *os << p.name << " at " << p.at << " s"; }

const Phase kPhases[] = {
    // clang-format off
    {"chatter", 0.03},  {"fade_in", 1.0},  {"dot_show", 6.0},      {"fade_out", 10.8},
    {"text_screen", 15.0}, {"typing", 20.3}, {"last_pause", 20.7},
    // clang-format on
};

void add_the_two_keys(ProbeHost& host) {
  host.add(key_at(kFirstKey));
  host.add(key_at(kSecondKey, '\r', pc::scan::kEnter));
}

// Test names from the cases' names.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// --- a stop from outside ---

class StopInEveryPhase : public ::testing::TestWithParam<Phase> {};

TEST_P(StopInEveryPhase, EndsAtOnceWithItsCodeMusicStoppedAndNoTemporaryFile) {
  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  host.add(stop_at(GetParam().at, 143));

  EXPECT_EQ(host.run(dos.path), 143);
  EXPECT_LT(pc::to_seconds(host.end_time) - GetParam().at, 0.5) << "machine time from the stop to the end";
  EXPECT_TRUE(host.all_notes_off());
  EXPECT_FALSE(host.tick_vector_left) << "the music's tick handler is still installed";
  EXPECT_TRUE(listing(dos.path).empty()) << "the temporary file was left behind";
  EXPECT_FALSE(host.console.ends_with("^C\r\n"));
  EXPECT_EQ(host.console.find("Runtime error"), std::string::npos) << host.console;
}

INSTANTIATE_TEST_SUITE_P(Phases, StopInEveryPhase, ::testing::ValuesIn(kPhases), case_name<Phase>);

// The machine times at which the host is polled from the start to the first
// retrace in graphics mode: every moment at which a stop or a Ctrl-Break can
// come in during the chatter, the staging, the load and the erase.
std::vector<pc::MachineTime> start_up_polls() {
  ScratchFolder dos;
  ProbeHost probe;
  add_the_two_keys(probe);
  std::vector<pc::MachineTime> polls;
  probe.on_poll = [&](pc::Machine& m) {
    if (probe.first_in_mode(19) < 0 && (polls.empty() || polls.back() != m.now)) polls.push_back(m.now);
  };
  EXPECT_EQ(probe.run(dos.path), 0);
  return polls;
}

TEST(StopAtEveryMomentOfTheStartUp, LeavesNoTemporaryFileAndNoMusic) {
  const auto polls = start_up_polls();
  ASSERT_GT(polls.size(), 50u);
  for (const pc::MachineTime at : polls) {
    ScratchFolder dos;
    ProbeHost host;
    add_the_two_keys(host);
    host.stop_at(at, 143);
    ASSERT_EQ(host.run(dos.path), 143) << "stop at " << at << " ns";
    EXPECT_TRUE(listing(dos.path).empty()) << "the temporary file was left behind by a stop at " << at << " ns";
    EXPECT_FALSE(host.tick_vector_left) << "stop at " << at << " ns";
    EXPECT_TRUE(host.all_notes_off()) << "stop at " << at << " ns";
  }
}

TEST(CtrlBreakAtEveryMomentOfTheStartUp, EndsWith255OrIsIgnoredAndLeavesNoTemporaryFile) {
  const auto polls = start_up_polls();
  for (const pc::MachineTime at : polls) {
    ScratchFolder dos;
    ProbeHost host;
    add_the_two_keys(host);
    host.ctrl_break_at(at);
    const int code = host.run(dos.path);
    EXPECT_TRUE(code == 255 || code == 0) << "Ctrl-Break at " << at << " ns: " << code;
    EXPECT_EQ(code == 255, host.console.ends_with("^C\r\n")) << "Ctrl-Break at " << at << " ns";
    EXPECT_TRUE(listing(dos.path).empty()) << "the temporary file was left behind by a Ctrl-Break at " << at << " ns";
    EXPECT_FALSE(host.tick_vector_left);
    EXPECT_TRUE(host.all_notes_off());
  }
}

// --- Ctrl-Break ---

class CtrlBreakInEveryPhase : public ::testing::TestWithParam<Phase> {};

TEST_P(CtrlBreakInEveryPhase, EndsTheChatterWith255AndIsIgnoredOnceTheCheckIsOff) {
  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  host.add(ctrl_break_at(GetParam().at));
  const bool in_chatter = std::string(GetParam().name) == "chatter";

  const int code = host.run(dos.path);

  EXPECT_TRUE(listing(dos.path).empty());
  EXPECT_TRUE(host.all_notes_off());
  EXPECT_FALSE(host.tick_vector_left);
  if (in_chatter) {
    EXPECT_EQ(code, 255);
    EXPECT_TRUE(host.console.ends_with("^C\r\n")) << host.console;
    EXPECT_EQ(host.first_in_mode(19), -1) << "no graphics after the break";
    EXPECT_FALSE(host.any_music());
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(host.console.find("^C"), std::string::npos);
    EXPECT_GT(pc::to_seconds(host.end_time), kSecondKey) << "the show ran to its normal end";
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, CtrlBreakInEveryPhase, ::testing::ValuesIn(kPhases), case_name<Phase>);

// A Ctrl-Break noted after the last chatter write but while the check is
// still on (the module's load and the erase of the file) is acted on at the
// next console call: the closing's read key, after the graphics show.
TEST(CtrlBreakLate, NotedWhileTheCheckIsOnIsActedOnAtTheClosingsReadKey) {
  // A first run finds the last machine time at which the check is on and no
  // console write follows.
  pc::MachineTime last_write = -1, last_on = -1;
  {
    ScratchFolder dos;
    ProbeHost probe;
    add_the_two_keys(probe);
    std::size_t seen = 0;
    probe.on_poll = [&](pc::Machine& m) {
      if (!m.console.break_check) return;
      if (probe.console.size() != seen) {
        seen = probe.console.size();
        last_write = m.now;
      }
      last_on = m.now;
    };
    ASSERT_EQ(probe.run(dos.path), 0);
  }
  ASSERT_GT(last_on, last_write) << "no moment between the last chatter and the end of the check";

  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  host.ctrl_break_at(last_on);

  EXPECT_EQ(host.run(dos.path), 255);
  EXPECT_TRUE(host.console.ends_with("^C\r\n"));
  const double graphics = host.first_in_mode(19);
  EXPECT_GT(graphics, 0.0) << "the graphics show ran first";
  // The closing reads the key before it leaves mode 13h: the last frame is
  // the faded picture's, after the key.
  EXPECT_EQ(host.first_in_mode(3, graphics), -1) << "the text screen never ran";
  EXPECT_EQ(host.frames.back().mode, 19);
  EXPECT_GT(pc::to_seconds(host.frames.back().t), kFirstKey + 1.0) << "the fade-out ran after the key";
  EXPECT_LT(pc::to_seconds(host.end_time), 13.0);
  EXPECT_TRUE(host.any_music());
  EXPECT_TRUE(host.all_notes_off());
  EXPECT_FALSE(host.tick_vector_left);
  EXPECT_TRUE(listing(dos.path).empty());
}

// --- keys ---

struct StormCase {
  const char* name;
  double from, to;        // the storm's stretch of machine time
  double text_after_min;  // the text screen's first frame after the graphics show
  double text_after_max;
  double end_min, end_max;  // the program's end
};
void PrintTo(const StormCase& c, std::ostream* os) { *os << c.name; }

class KeyStorm : public ::testing::TestWithParam<StormCase> {};

// Three thousand keys: every extended key (character 0, scan codes 1 to 255)
// and every ordinary character, over and over, a few a millisecond.
TEST_P(KeyStorm, NeverOverflowsTheBiosBufferAndEndsThePhasesAsKeysDo) {
  const StormCase& c = GetParam();
  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  constexpr int kKeys = 3000;
  for (int i = 0; i < kKeys; ++i) {
    const double t = c.from + (c.to - c.from) * i / kKeys;
    const int n = i % 510;
    if (n < 255) {
      host.add(key_at(t, 0, static_cast<std::uint8_t>(n + 1)));
    } else {
      host.add(key_at(t, static_cast<std::uint8_t>(n - 254), static_cast<std::uint8_t>(n % 0x59)));
    }
  }

  EXPECT_EQ(host.run(dos.path), 0);
  EXPECT_LE(host.most_keys_held, 15u) << "a full buffer holds 15 keys; the rest are dropped";
  EXPECT_TRUE(host.pointers_in_buffer);
  const double graphics = host.first_in_mode(19);
  ASSERT_GT(graphics, 0.0);
  const double text = host.first_in_mode(3, graphics);
  EXPECT_GE(text, c.text_after_min);
  EXPECT_LE(text, c.text_after_max);
  EXPECT_GE(pc::to_seconds(host.end_time), c.end_min);
  EXPECT_LE(pc::to_seconds(host.end_time), c.end_max);
  EXPECT_TRUE(listing(dos.path).empty());
  EXPECT_TRUE(host.all_notes_off());
}

// Keys in the chatter are thrown away when the music starts; a key waiting
// ends the graphics show after its fade-in or at its next frame; the keys
// left over end the text screen at once; keys during the typing change
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Phases, KeyStorm,
    ::testing::Values(StormCase{"chatter", 0.001, 0.04, kFirstKey, kFirstKey + 2.5, kSecondKey, kSecondKey + 1.0},
                      StormCase{"fade_in", 1.0, 1.5, 3.5, 4.2, 3.5, 9.0},
                      StormCase{"dot_show", 6.0, 6.5, 6.0, 8.5, 6.0, kFirstKey},
                      StormCase{"fade_out", 10.3, 10.9, kFirstKey, kFirstKey + 2.5, kFirstKey, 14.0},
                      StormCase{"text_screen", 15.0, 15.5, kFirstKey, kFirstKey + 2.5, 15.0, 16.5},
                      StormCase{"typing", 20.1, 20.5, kFirstKey, kFirstKey + 2.5, kSecondKey, kSecondKey + 1.0}),
    case_name<StormCase>);

// Keys during the typing change nothing: the program ends at the same
// machine time as without them.
TEST(KeyStormWhileTyping, LeavesTheEndWhereItWas) {
  pc::MachineTime plain_end = 0;
  {
    ScratchFolder dos;
    ProbeHost host;
    add_the_two_keys(host);
    ASSERT_EQ(host.run(dos.path), 0);
    plain_end = host.end_time;
  }
  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  for (int i = 0; i < 2000; ++i) host.add(key_at(20.1 + i * 0.0002, 0, static_cast<std::uint8_t>(1 + i % 255)));
  ASSERT_EQ(host.run(dos.path), 0);
  EXPECT_EQ(host.end_time, plain_end);
}

// --- the temporary file between its staging and its load ---

struct TamperCase {
  const char* name;
  void (*tamper)(const fs::path& nah, const fs::path& folder);
  int code;                       // the program's exit code
  bool music;                     // the music played
  std::vector<std::string> left;  // the folder's listing at the end
};
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const std::string kPrecious = "someone else's notes\n";

// The file is swapped in by a rename, as another program would do it.
void swap_in(const fs::path& nah, const fs::path& folder, const std::string& bytes) {
  write_bytes(folder / "incoming", bytes);
  fs::rename(folder / "incoming", nah);
}

const TamperCase kTampers[] = {
    // clang-format off
    {"removed", [](const fs::path& nah, const fs::path&) { fs::remove(nah); }, 2, false, {}},
    {"same_size_other_bytes",
     [](const fs::path& nah, const fs::path& folder) { swap_in(nah, folder, std::string(kMusicModuleSize, '\x55')); },
     0, false, {}},
    {"another_module_of_the_same_size",
     [](const fs::path& nah, const fs::path& folder) {
       std::string other(reinterpret_cast<const char*>(MusicModule), kMusicModuleSize);
       other[kMusicModuleSize - 1] ^= 0x01;
       other[1536 + 51] = 0x31;  // the first note of the first pattern
       swap_in(nah, folder, other);
     },
     0, true, {}},
    {"short_text",
     [](const fs::path& nah, const fs::path& folder) { swap_in(nah, folder, "my notes\r\n"); }, 0, false, {}},
    {"too_large",
     [](const fs::path& nah, const fs::path& folder) { swap_in(nah, folder, std::string(70000, 'x')); }, 0, false,
     {}},
    {"empty", [](const fs::path& nah, const fs::path& folder) { swap_in(nah, folder, ""); }, 0, false, {}},
    {"directory",
     [](const fs::path& nah, const fs::path&) {
       fs::remove(nah);
       fs::create_directory(nah);
     },
     5, false, {"Nah"}},
    {"link_to_a_file",
     [](const fs::path& nah, const fs::path& folder) {
       write_bytes(folder / "precious", kPrecious);
       fs::remove(nah);
       fs::create_symlink(folder / "precious", nah);
     },
     0, false, {"precious"}},
    // clang-format on
};

class TemporaryFileTampered : public ::testing::TestWithParam<TamperCase> {};

TEST_P(TemporaryFileTampered, NoCrashAndNoMusicOrARunTimeError) {
  const TamperCase& c = GetParam();
  ScratchFolder dos;
  ProbeHost host;
  add_the_two_keys(host);
  bool done = false;
  host.on_poll = [&](pc::Machine&) {
    const fs::path nah = dos.path / "Nah";
    struct stat st;
    // Staged to its last byte: the load comes next.
    if (!done && ::lstat(nah.c_str(), &st) == 0 && st.st_size == kMusicModuleSize) {
      done = true;
      c.tamper(nah, dos.path);
    }
  };

  const int code = host.run(dos.path);

  ASSERT_TRUE(done) << "the staged file was never seen";
  EXPECT_EQ(code, c.code) << host.console;
  EXPECT_EQ(host.any_music(), c.music);
  EXPECT_EQ(listing(dos.path), c.left);
  if (c.code != 0) {
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
    EXPECT_NE(host.console.find(message), std::string::npos) << host.console;
    EXPECT_EQ(host.first_in_mode(19), -1) << "the run ends before the graphics";
  } else {
    EXPECT_GT(pc::to_seconds(host.end_time), kSecondKey);
  }
  if (fs::exists(dos.path / "precious")) {
    std::ifstream in(dos.path / "precious", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPrecious);
  }
  EXPECT_TRUE(host.all_notes_off());
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryFileTampered, ::testing::ValuesIn(kTampers), case_name<TamperCase>);

}  // namespace
