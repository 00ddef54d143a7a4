// What the music tests share: a small HSC module of the staging's length
// with known notes, a host that records the FM chip's writes with their
// machine time and the console's characters, a temporary current directory,
// and sound rendered from recorded writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "scripted_host.h"

// A module of the staging's length (9,653 bytes with our content), pattern 0
// looping. Channels 0 and 1
// play FM instruments, channel 2 an additive one. Row 0 and row 32 strike
// C-4, E-4 and G-4; row 48 sets channel 0's carrier level to 8 (effect C2h).
// Its instrument table holds 0Dh and 1Ah bytes, its padding ends 0Dh 1Ah.
std::vector<std::uint8_t> make_test_module();

// An IMF record: register, value, then the delay in the player's ticks
// before the next record.
struct ImfRecord {
  std::uint8_t reg, value;
  std::uint16_t delay;
};
// An Apogee IMF module of the records (the 16-bit length of their bytes,
// the records, an empty footer); named .imf, AdPlug plays it at 560 Hz.
std::vector<std::uint8_t> make_imf(const std::vector<ImfRecord>& records);
// Channel 0 set up as a sustained organ voice and keyed on (C-4), each
// record but the last with no delay, the last with `delay`.
std::vector<ImfRecord> imf_voice(std::uint16_t delay);

// A DOSBox capture (DRO version 2) of a note: channel 0's voice set up and
// keyed on, then `waits` waits of wait + 1 ms each, then its end.
std::vector<std::uint8_t> make_dro2_held_note(std::uint8_t wait, int waits);

// Channel ch's operators' level registers (40h + offset).
constexpr std::uint8_t modulator_level_register(int ch) {
  return static_cast<std::uint8_t>(0x40 + (ch / 3) * 8 + ch % 3);
}
constexpr std::uint8_t carrier_level_register(int ch) {
  return static_cast<std::uint8_t>(modulator_level_register(ch) + 3);
}

using OplWrite = RecordingHost::OplWrite;

// The test host, calling a hook before it keeps each console character.
class MusicHost : public RecordingHost {
 public:
  std::function<void(char)> on_console;  // called before each console character is kept

  void console_output(std::uint8_t ch) override {
    if (on_console) on_console(static_cast<char>(ch));
    RecordingHost::console_output(ch);
  }
};

// The chip's registers after the first n recorded writes (all by default).
std::vector<std::uint8_t> registers_after(const std::vector<OplWrite>& writes,
                                          std::size_t n = static_cast<std::size_t>(-1));

// The sound of the recorded writes from machine time 0 to `to`, mono at the
// synth's rate, each write applied at its sample.
std::vector<std::int16_t> render_writes(const std::vector<OplWrite>& writes, pc::MachineTime to);

// Root-mean-square level of samples [from, to) seconds.
double rms(const std::vector<std::int16_t>& s, double from, double to);

// A test with a machine whose current directory is a fresh temporary folder,
// the show's module-level variables as the program starts them.
class MusicTest : public ::testing::Test {
 protected:
  MusicHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  std::filesystem::path dir;

  void SetUp() override;
  void TearDown() override;

  std::string read_file(const std::string& name) const;
  void write_file(const std::string& name, const std::string& bytes) const;
  // Names in the directory, sorted.
  std::vector<std::string> listing() const;
};

std::string as_string(const std::vector<std::uint8_t>& bytes);
