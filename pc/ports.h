// Byte-wide I/O ports of the emulated PC. Ports no device answers read FFh.
#pragma once

#include <cstdint>

namespace pc {

namespace vga {
uint8_t read_register(uint16_t port);
void write_register(uint16_t port, uint8_t value);
}  // namespace vga

// The video adapter answers 3B0h-3DFh; nothing else is fitted. Inline: a
// program's port access goes straight to the adapter's registers.
inline bool is_video_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

inline uint8_t port_in(uint16_t port) {
  return is_video_port(port) ? vga::read_register(port) : 0xFF;
}

inline void port_out(uint16_t port, uint8_t value) {
  if (is_video_port(port)) vga::write_register(port, value);
}

}  // namespace pc
