// Byte-wide I/O ports of the emulated PC. Ports no device answers read FFh.
#pragma once

#include <cstdint>

namespace pc {

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

}  // namespace pc
