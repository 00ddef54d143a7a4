// Writing the tune as a Reality AdLib Tracker v1.0 module: its instruments,
// its order and its patterns packed line by line, the HSC effects given as
// RAD's.
#include "content/rad.h"

#include <cstring>

namespace content {

namespace {

constexpr std::uint8_t kRadVersion = 0x10;
constexpr std::uint8_t kRadSlowTimer = 0x40;
constexpr std::size_t kRadPatterns = 32;
constexpr std::size_t kRadOrderEntries = 128;
constexpr std::uint8_t kRadKeyOff = 15;
constexpr std::uint8_t kRadJumpToLine = 0xD;
constexpr std::uint8_t kRadSetSpeed = 0xF;
// The speed HSC starts a song with, and RAD's with the slow timer.
constexpr std::uint8_t kHscStartSpeed = 2;

// An HSC effect as RAD gives it: effect and parameter (effect 0: none), or
// the reason RAD cannot play it the HSC player's way.
struct RadEffect {
  std::uint8_t effect = 0, param = 0;
  const char* refusal = nullptr;
};

RadEffect rad_effect(std::uint8_t hsc) {
  const std::uint8_t x = hsc & 0x0F;
  switch (hsc >> 4) {
    case 0x0:
      switch (x) {
        case 0x0:
        case 0x6:  // six voices: the only mode RAD has
          return {};
        case 0x1:  // on to the next pattern's first row
          return {kRadJumpToLine, 0};
        case 0x3:
          return {0, 0, "a fade-in of every channel: RAD has none"};
        case 0x5:
          return {0, 0, "six-voice mode with percussion: RAD v1 has no percussion"};
        default:
          return {0, 0, "not an effect the HSC player knows"};
      }
    case 0x1:
    case 0x2:
      if (x == 0) return {};  // a slide by nothing
      return {0, 0, "a slide of the pitch in one step: RAD's portamento slides a little every tick"};
    case 0x3:
    case 0x5:  // the HSC player does nothing with these
      return {};
    case 0x6:
      return {0, 0, "a change of the channel's feedback: RAD v1 has none"};
    case 0xA:
    case 0xC:
      return {0, 0,
              "a volume that holds until the instrument changes: RAD's volume returns to the instrument's at each "
              "note it strikes"};
    case 0xB:
      return {0, 0, "a volume of the modulator: RAD has none"};
    case 0xD:
      return {0, 0, "a jump to an order entry: RAD jumps only to a line of the next pattern"};
    case 0xF:  // HSC's speed X is X + 1 ticks a row, as RAD's speed X + 1
      return {kRadSetSpeed, static_cast<std::uint8_t>(x + 1)};
    default:
      return {0, 0, "not an effect the HSC player knows"};
  }
}

std::string hex2(unsigned v) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool write_rad(const Tune& tune, std::vector<std::uint8_t>& module, std::string& error) {
  if (tune.patterns.size() > kRadPatterns) {
    error = std::to_string(tune.patterns.size()) + " patterns: RAD v1 holds 32";
    return false;
  }
  if (tune.order.empty() || tune.order.size() > kRadOrderEntries) {
    error = "an order of " + std::to_string(tune.order.size()) + " entries: RAD holds 1 to 128";
    return false;
  }
  std::vector<std::uint8_t> out(16);
  std::memcpy(out.data(), "RAD by REALiTY!!", 16);
  out.push_back(kRadVersion);
  out.push_back(kRadSlowTimer | kHscStartSpeed);

  // Channel n plays HSC's instrument slot n all through (the source chooses
  // no other), RAD's instrument n + 1: the same eleven register bytes, with
  // the bit of the level that the HSC player turns over on loading.
  for (std::size_t channel = 0; channel < kHscChannels; ++channel) {
    const auto& hsc = tune.instruments[channel];
    if (hsc[11] >> 4) {
      error = "instrument " + std::to_string(channel) + ": a fine tune: RAD v1 instruments have none";
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(channel + 1));
    for (std::size_t i = 0; i < 11; ++i) {
      std::uint8_t b = hsc[i];
      if (i == 2 || i == 3) b ^= static_cast<std::uint8_t>((b & 0x40) << 1);
      out.push_back(b);
    }
  }
  out.push_back(0);

  out.push_back(static_cast<std::uint8_t>(tune.order.size()));
  for (int entry : tune.order) out.push_back(static_cast<std::uint8_t>(entry));
  const std::size_t offsets = out.size();
  out.resize(out.size() + kRadPatterns * 2, 0);

  for (std::size_t p = 0; p < tune.patterns.size(); ++p) {
    std::vector<std::uint8_t> packed;
    std::size_t last_line = 0;  // where the last line's number is in packed
    for (std::size_t row = 0; row < kHscRows; ++row) {
      std::size_t last_channel = 0;
      bool line_started = false;
      for (std::size_t channel = 0; channel < kHscChannels; ++channel) {
        const TuneCell& cell = tune.patterns[p][row * kHscChannels + channel];
        const auto where = [&] {
          return "pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                 std::to_string(channel) + ": ";
        };
        const RadEffect effect = rad_effect(cell.effect);
        if (effect.refusal) {
          error = where() + "effect " + hex2(cell.effect) + ", " + effect.refusal;
          return false;
        }
        std::uint8_t note = 0, instrument = 0;
        if (cell.note == kHscKeyOff) {
          note = kRadKeyOff;
        } else if (cell.note >= 1 && cell.note <= kHscHighestNote) {
          // HSC's semitone s of octave o is the F-number of note_table[s] in
          // block o; RAD's note s + 1 of octave o is the same one.
          const int n = cell.note - 1;
          note = static_cast<std::uint8_t>((n / 12) << 4 | (n % 12 + 1));
          // The instrument with the note strikes it again, as HSC does.
          instrument = static_cast<std::uint8_t>(channel + 1);
        } else if (cell.note != 0) {
          error = where() + "note byte " + std::to_string(cell.note) + " is not a note";
          return false;
        }
        if (note == 0 && effect.effect == 0) continue;
        if (!line_started) {
          last_line = packed.size();
          packed.push_back(static_cast<std::uint8_t>(row));
          line_started = true;
        }
        last_channel = packed.size();
        packed.push_back(static_cast<std::uint8_t>(channel));
        packed.push_back(static_cast<std::uint8_t>(note | (instrument & 0x10) << 3));
        packed.push_back(static_cast<std::uint8_t>((instrument & 0x0F) << 4 | effect.effect));
        if (effect.effect) packed.push_back(effect.param);
      }
      if (line_started) packed[last_channel] |= 0x80;
    }
    if (packed.empty()) continue;  // not held: the player plays it empty
    packed[last_line] |= 0x80;
    put16(out, offsets + p * 2, out.size());
    out.insert(out.end(), packed.begin(), packed.end());
  }
  if (out.size() > 0xFFFF) {
    error = std::to_string(out.size()) + " bytes: RAD v1's pattern offsets reach 65535";
    return false;
  }
  module = std::move(out);
  return true;
}

}  // namespace content
