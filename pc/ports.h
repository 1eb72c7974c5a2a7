// Byte-wide I/O ports of the emulated PC. Ports no device answers read FFh.
#pragma once

#include <cstdint>

#include "pc/vga/window.h"

namespace pc {

namespace vga {
uint8_t read_register(uint16_t port);
void write_register(uint16_t port, uint8_t value);

// Whether `port` can only be a chip's own port: neither a plain VGA port
// nor one the CRTC may take. Folds away for a constant port.
constexpr bool chip_only_port(uint16_t port) {
  const uint16_t n = uint16_t(port - 0x3C0);
  const bool plain = n < 16 && (0xC3F4 >> n) & 1;  // 3C2h, 3C4h-3C9h, 3CEh, 3CFh
  const bool crtc = port == 0x3B4 || port == 0x3B5 || port == 0x3D4 || port == 0x3D5;
  return !plain && !crtc;
}
}  // namespace vga

// The video adapter answers 3B0h-3DFh; nothing else is fitted. Inline: a
// program's port access goes straight to the adapter's registers.
inline bool is_video_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

inline uint8_t port_in(uint16_t port) {
  return is_video_port(port) ? vga::read_register(port) : 0xFF;
}

inline void port_out(uint16_t port, uint8_t value) {
  if (!is_video_port(port)) return;
  // The chip's bank register when it is a port of its own: written as
  // write_register would do it, without looking the port up first.
  if (vga::chip_only_port(port) && port == vga::own_bank.port)
    return vga::write_own_bank_port(value);
  vga::write_register(port, value);
}

}  // namespace pc
