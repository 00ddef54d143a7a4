// The retrace wait: a polling loop on the input status register, the only
// code of the show that reads it.
#include "base/retrace.h"

#include <cstdint>

#include "platform/ports.h"

namespace {

constexpr std::uint16_t kInputStatus = 0x3DA;  // bit 3: vertical retrace
constexpr std::uint8_t kRetraceBit = 0x08;

}  // namespace

void wait_for_vertical_retrace() {
  while ((pc::port_read(kInputStatus) & kRetraceBit) != 0) {
  }
  while ((pc::port_read(kInputStatus) & kRetraceBit) == 0) {
  }
}
