// The check of a module's length, order list and pattern cells, for the
// player before it is given a block and for the build's content tool.
#include "music/module_check.h"

#include <adplug/opl.h>
#include <adplug/player.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "music/module_prechecks.h"

namespace {

// The order list as the player holds it once loaded (hsc_order_as_loaded).
struct LoadedOrder {
  const std::uint8_t* raw;
  std::size_t patterns;
  std::uint8_t operator[](std::size_t at) const { return hsc_order_as_loaded(raw[at], patterns); }
};

// The pattern the player takes at order entry `at`: a pattern number as it
// stands (one the file does not hold is a fault, though the player would
// take it as an end), the loaded value of a jump's target entry, or entry
// 0's loaded value after an end. `from` is the entry whose value it is.
std::uint8_t pattern_played_at(const LoadedOrder& order, std::size_t at, std::size_t& from) {
  from = at;
  if (order.raw[at] < kHscFirstJump) return order.raw[at];
  const std::uint8_t entry = order[at];
  from = entry >= kHscFirstEnd ? 0 : entry & 0x7F;
  return order[from];
}

// The fault of order entry `at`, or an empty string. The message gives the
// file's own values.
std::string order_fault(const LoadedOrder& order, std::size_t at) {
  std::size_t from = 0;
  const std::uint8_t played = pattern_played_at(order, at, from);
  if (played < order.patterns) return {};
  const std::string of = " of " + std::to_string(order.patterns);
  const std::string pattern = "plays pattern " + std::to_string(order.raw[from]) + of;
  const std::string entry = "order entry " + std::to_string(at);
  const std::uint8_t raw = order.raw[at];
  if (raw < kHscFirstJump) return entry + " " + pattern;
  if (order[at] < kHscFirstEnd) return entry + " jumps to entry " + std::to_string(from) + ", which " + pattern;
  if (raw < kHscFirstEnd) {
    // A jump past the pattern count, which the player takes as an end.
    return entry + " jumps to entry " + std::to_string(raw & 0x7F) + ", past the" + of +
           " patterns, which the player takes as the end; entry 0 then " + pattern;
  }
  return entry + " ends the song, which goes back to entry 0, which " + pattern;
}

bool known_effect(std::uint8_t effect) {
  switch (effect >> 4) {
    case 0x0:
      return effect == 0x00 || effect == 0x01 || effect == 0x03 || effect == 0x05 || effect == 0x06;
    case 0x4:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xE:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::vector<std::string> hsc_module_faults(const std::uint8_t* bytes, std::size_t size, std::size_t most) {
  std::vector<std::string> faults;
  const auto full = [&] { return most != 0 && faults.size() >= most; };
  if (bytes == nullptr) {
    faults.push_back("no module");
    return faults;
  }
  if (size < kHscSmallestModule || size > kHscLargestModule) {
    faults.push_back("module is " + std::to_string(size) + " bytes, not " + std::to_string(kHscSmallestModule) +
                     " to " + std::to_string(kHscLargestModule) + " (one to fifty patterns)");
    return faults;
  }
  const std::size_t patterns = hsc_patterns_in(size);

  // The order: the first entry at fault is named.
  const LoadedOrder order{bytes + kHscOrderOffset, patterns};
  if (order.raw[0] >= kHscFirstJump && order[0] >= kHscFirstEnd) {
    faults.push_back("the order list plays no pattern");
  } else {
    for (std::size_t at = 0; at < kHscPlayedOrderEntries; ++at) {
      std::string fault = order_fault(order, at);
      if (!fault.empty()) {
        faults.push_back(std::move(fault));
        break;
      }
    }
  }
  if (full()) return faults;

  for (std::size_t p = 0; p < patterns; ++p)
    for (std::size_t cell = 0; cell < kHscRows * kHscChannels; ++cell) {
      const std::size_t at = kHscHeaderBytes + p * kHscPatternBytes + cell * 2;
      const std::uint8_t note = bytes[at], effect = bytes[at + 1];
      std::string fault;
      if (note & kHscChooseInstrument) {
        if (effect >= kHscInstruments) fault = "instrument above 127";
      } else if (note > kHscHighestNote && note != kHscKeyOff) {
        fault = "note byte " + std::to_string(note) + " above octave 7";
      } else if (!known_effect(effect)) {
        fault = "unknown effect " + std::to_string(effect);
      }
      if (fault.empty()) continue;
      faults.push_back("pattern " + std::to_string(p) + " row " + std::to_string(cell / kHscChannels) + " channel " +
                       std::to_string(cell % kHscChannels) + ": " + fault);
      if (full()) return faults;
    }
  return faults;
}

bool playable_hsc_module(const std::uint8_t* bytes, std::size_t size) {
  return hsc_module_faults(bytes, size, 1).empty();
}

namespace {

// How much of a module's music the check runs, and the timer rates the
// show's PIT gives a player.
constexpr double kCheckedSeconds = 60;
constexpr double kFirstSecond = 1;
constexpr double kSlowestHz = 1;
constexpr double kFastestHz = 1000;
// At the fastest rate, the most updates the checked minute holds: a bound on
// the run however the player reports its rate.
constexpr long kMostUpdates = static_cast<long>(kCheckedSeconds * kFastestHz);

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// The chip the check plays a module on: an OPL2, as the show's card is, that
// makes no sound and notes the first thing the module asks of it that one
// OPL2 cannot do. AdPlug's players reach a second chip, or the OPL3's second
// register set, by setchip(1) (the RAD player by registers 100h-1FFh, which
// its wrapper turns into setchip(1)); the OPL3's own features are
//   second set  B0h-B8h  bit 5 key-on: a note on a channel the OPL2 lacks
//               BDh      bit 5 rhythm mode (a second OPL2's drums)
//               04h      bits 5-0 four-operator channel pairs
//               05h      bit 0 OPL3 mode, which lets E0h-F5h choose waves 4-7
// Writes to the second set that make no sound there (the players' resets of
// every register, the mode bit alone) are passed: the OPL2 has no use for
// them, and without a key-on they are silent on an OPL3 too.
class RecordingChip : public Copl {
 public:
  RecordingChip() { currType = TYPE_OPL2; }

  void init() override {}

  void write(int reg, int value) override {
    if (!need_.empty()) return;
    const bool second = currChip != 0 || reg > 0xFF;
    const int r = reg & 0xFF, v = value & 0xFF;
    if (reg < 0 || reg > 0x1FF) {
      note_need("writes register " + hex(reg) + ", past the OPL3's 1FFh");
    } else if (second && r >= 0xB0 && r <= 0xB8 && (v & 0x20)) {
      note_need("plays a note on channel " + std::to_string(r - 0xB0) + " of a second register set");
    } else if (second && r == 0xBD && (v & 0x20)) {
      note_need("turns on the rhythm drums of a second chip");
    } else if (second && r == 0x04 && (v & 0x3F)) {
      note_need("joins channels into four-operator voices (" + hex(reg) + " = " + hex(v) + ")");
    } else if (second && r == 0x05 && (v & 0x01)) {
      opl3_mode_ = true;
    } else if (r >= 0xE0 && r <= 0xF5 && (v & 0x04) && wave_.empty()) {
      wave_ = "selects wave " + std::to_string(v & 0x07) + " (" + hex(reg) + " = " + hex(v) + ")";
      wave_at_ = now;
    }
    if (need_.empty() && opl3_mode_ && !wave_.empty()) {
      need_ = "turns on the OPL3's mode and " + wave_ + ", a wave only the OPL3 has, at " + seconds_text(wave_at_);
    }
  }

  // The module's music time of the writes that follow, in seconds.
  double now = 0;

  // What the module does that one OPL2 cannot, with its time; empty while
  // it has done nothing of the kind.
  const std::string& need() const { return need_; }

 private:
  static std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(value));
    return text;
  }
  void note_need(const std::string& what) { need_ = what + " at " + seconds_text(now); }

  std::string need_;
  bool opl3_mode_ = false;
  std::string wave_;  // the first choice of waves 4-7, for when the mode is on
  double wave_at_ = 0;
};

// Runs the loaded module's first minute of music on the chip; the reason the
// show refuses what it plays, or an empty string.
std::string run_fault(CPlayer& player, RecordingChip& chip) {
  // Each update plays the music due at its time; the rate the player then
  // gives sets the wait for the next, as the show's timer takes it.
  double now = 0;
  for (long update = 0; update < kMostUpdates && now < kCheckedSeconds; ++update) {
    chip.now = now;
    const bool more = player.update();
    if (!chip.need().empty()) break;
    if (!more) {
      if (now < kFirstSecond) return "stops in its first second (its song ends at " + seconds_text(now) + ")";
      break;
    }
    const double hz = player.getrefresh();
    if (!(hz >= kSlowestHz && hz <= kFastestHz)) {
      char rate[48];
      std::snprintf(rate, sizeof rate, "%g Hz", hz);
      return "asks for its updates at " + std::string(rate) + " at " + seconds_text(now) +
             "; the show's timer runs them at 1 Hz to 1 kHz";
    }
    now += 1 / hz;
  }
  if (!chip.need().empty()) return "needs an OPL3; the show's card has one OPL2: it " + chip.need();
  return {};
}

}  // namespace

std::vector<std::string> module_faults(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return {"no module"};
  if (size > kLargestModule) {
    return {"is " + std::to_string(size) + " bytes; the show's module block holds at most " +
            std::to_string(kLargestModule)};
  }
  if (kind.extension == kHscKind) {
    std::vector<std::string> faults = hsc_module_faults(bytes, size, 1);
    if (!faults.empty()) return faults;
  }
  // What AdPlug's loader would take too far (a claimed size it allocates, a
  // count it loops over) is refused before the loader sees it.
  if (std::string fault = loader_fault(kind, bytes, size); !fault.empty()) return {fault};
  RecordingChip chip;
  const std::unique_ptr<CPlayer> player = make_module_player(kind, &chip, bytes, size);
  if (!player) return {"is not a module AdPlug's " + std::string(kind.name) + " player loads"};
  if (std::string fault = run_fault(*player, chip); !fault.empty()) return {fault};
  return {};
}
