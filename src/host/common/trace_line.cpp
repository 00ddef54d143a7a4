#include "host/common/trace_line.h"

#include <cinttypes>
#include <cstdio>

#include "platform/machine.h"

namespace host {

// The music plays from the user tick (interrupt 1Ch) at the BIOS's rate, or
// from its own timer interrupt (08h) at a module's own rate.
bool music_playing(const pc::Machine& m) {
  return m.vectors[0x1C] != nullptr || m.vectors[0x08] != pc::bios_timer_interrupt;
}

std::string trace_line(std::uint64_t frame, pc::MachineTime t, const pc::DisplayState& display, bool music) {
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "{\"frame\":%" PRIu64 ",\"t\":%" PRId64 ".%09" PRId64
                              ",\"mode\":%u,\"preset\":%u,\"music\":\"%s\"}\n",
                              frame, t / pc::kNanosPerSecond, t % pc::kNanosPerSecond,
                              static_cast<unsigned>(display.mode), static_cast<unsigned>(display.preset_row_scan),
                              music ? "playing" : "idle");
  return std::string(line, static_cast<std::size_t>(n));
}

std::string Fnv1a::hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

std::string picture_hash(const pc::DisplayState& display, pc::RgbImage& image) {
  pc::render_display(display, image);
  Fnv1a hash;
  const std::int32_t size[2] = {image.width, image.height};
  hash.add(size, sizeof size);
  hash.add(image.rgb.data(), image.rgb.size());
  return hash.hex();
}

}  // namespace host
