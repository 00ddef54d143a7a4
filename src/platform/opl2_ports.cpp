// The FM chip's ports on the machine: 388h the register index (and the
// status, read), 389h the data, stamped with the machine time and told to
// the host (opl2.h).
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/opl2.h"

namespace pc {

std::uint8_t read_388(Machine&) { return 0x00; }

void write_388(Machine& m, std::uint8_t value) { m.opl2.write_index(value); }

void write_389(Machine& m, std::uint8_t value) {
  const std::uint8_t reg = m.opl2.index();
  m.opl2.write(m.now, reg, value);
  m.host->opl_write(m.now, reg, value);
}

}  // namespace pc
