// The I/O port space: the video adapter answers 3B0h-3DFh; nothing else is
// fitted, and a port no device answers reads FFh.
#include "pc/ports.h"

namespace pc {

namespace vga {
uint8_t read_register(uint16_t port);
void write_register(uint16_t port, uint8_t value);
}  // namespace vga

namespace {
bool is_video_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }
}  // namespace

uint8_t port_in(uint16_t port) { return is_video_port(port) ? vga::read_register(port) : 0xFF; }

void port_out(uint16_t port, uint8_t value) {
  if (is_video_port(port)) vga::write_register(port, value);
}

}  // namespace pc
