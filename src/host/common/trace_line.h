// What a host on virtual time records of each retrace, in the same bytes
// whichever host writes it: the trace line of trace.jsonl (the capture
// contract) and the hash of the picture (frames.txt of the golden captures).
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/machine_time.h"

namespace pc {
struct Machine;
}

namespace host {

// Whether the music plays: the player's handler is on the timer tick's
// user vector (1Ch).
bool music_playing(const pc::Machine& m);

// The trace line of retrace `frame`, which starts at machine time t, with
// its newline: {"frame":N,"t":SECONDS,"mode":M,"preset":P,"music":"playing"|"idle"}.
std::string trace_line(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& display, bool music);

// 64-bit FNV-1a: small, fixed and the same on every machine.
struct Fnv1a {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 0x100000001b3ull;
    }
  }
  std::string hex() const;  // 16 lower-case hex digits
};

// The hash of the picture on the display: FNV-1a over its width and height
// (two 32-bit integers, little-endian) and its RGB pixels as
// pc::render_display makes them. image is the caller's, reused between
// frames.
std::string picture_hash(const pc::DisplayState& display, pc::RgbImage& image);

}  // namespace host
