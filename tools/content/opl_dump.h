// The tune as the chip hears it: a module played by its AdPlug player on a
// chip that records every register write with its time, and the recording
// written as the two register-dump formats AdPlug plays:
//
// Apogee IMF, type 1 (.imf, 560 Hz):
//   0   the length of the data in bytes (16-bit)
//   2   records of 4 bytes: register, value, then the delay (16-bit, in
//       560ths of a second) before the next record's write
//   ... a footer: 1Ah, then the title, the author and remarks, each ending
//       with a 0 (the player needs bytes after the data to take the
//       length as the data's)
//
// DOSBox Raw OPL 2.0 (.dro, delays in milliseconds):
//   0   "DBRAWOPL", version 2 (16-bit) and 0 (16-bit)
//   12  the number of pairs (32-bit), the length in ms (32-bit)
//   20  hardware 0 (OPL2), format 0 (pairs), compression 0, the short
//       and the long delay codes, the codemap's length
//   26  the codemap: the register each index stands for
//   ... pairs: an index and a value (a write), or a delay code and n: a
//       delay of n + 1 ms (short) or (n + 1) * 256 ms (long)
//
// Each write keeps the time it has in the recording as near as the format
// holds it (the recording's times rounded to the format's ticks, not each
// delay), and the data ends where the song loops.
#pragma once

#include <adplug/opl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/module_kinds.h"

namespace content {

struct OplWrite {
  double seconds;  // from the song's start
  std::uint8_t chip, reg, value;
};

// A chip that keeps the writes made to it, at the time it is given.
class RecordingOpl : public Copl {
 public:
  double now = 0;
  std::vector<OplWrite> writes;
  void write(int reg, int val) override;
  void init() override {}
};

struct OplRecording {
  std::vector<OplWrite> writes;
  std::size_t load_writes = 0;  // the first ones: made as the player loads the module
  std::size_t updates = 0;      // the player's updates that went on playing
  double end_seconds = 0;       // the update that reported the end (or the limit)
  bool ended = false;           // the song reached its end before the limit
  double first_refresh = 0;     // the player's rate after loading, in Hz
};

// Plays the module through its kind's AdPlug player from time 0, each
// update at the time the player's refresh rate gives, and records the
// writes: until the update that reports the song's end (whose writes, the
// loop's start, are left out) when `through_end` is false, or up to
// `limit` seconds. False when the player does not load the module.
bool record_module(const ModuleKind& kind, const std::vector<std::uint8_t>& module, double limit,
                   OplRecording& recording, bool through_end = false);

// The IMF player's rate for a .imf file.
constexpr double kImfHz = 560;
constexpr double kDroHz = 1000;

// Writes a recording of an OPL2 (every write to chip 0) that ended as an
// IMF or a DRO; false with the reason otherwise.
bool write_imf(const OplRecording& recording, std::vector<std::uint8_t>& file, std::string& error);
bool write_dro(const OplRecording& recording, std::vector<std::uint8_t>& file, std::string& error);

}  // namespace content
