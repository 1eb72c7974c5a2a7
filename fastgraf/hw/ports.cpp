/*
 * Passes register access on to the pc port layer; an indexed access writes the index first, since
 * that picks the register behind the data port.
 */
#include "fastgraf/hw/ports.h"

#include "pc/ports.h"

namespace fastgraf {

uint8_t PortIn(uint16_t port) { return pc::port_in(port); }

void PortOut(uint16_t port, uint8_t value) { pc::port_out(port, value); }

uint8_t ReadIndexed(uint16_t port, uint8_t index) {
  pc::port_out(port, index);
  return pc::port_in(uint16_t(port + 1));
}

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
  pc::port_out(port, index);
  pc::port_out(uint16_t(port + 1), value);
}

void ModifyIndexed(uint16_t port, uint8_t index, uint8_t mask, uint8_t value) {
  pc::port_out(port, index);
  const uint8_t old = pc::port_in(uint16_t(port + 1));
  // Old F0h, mask 17h, value 05h: E0h is kept and E5h written.
  pc::port_out(uint16_t(port + 1), uint8_t((old & ~mask) | (value & mask)));
}

}  // namespace fastgraf
