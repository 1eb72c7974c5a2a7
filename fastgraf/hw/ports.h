// Port access of the driver: plain ports and the indexed registers of the
// sequencer, graphics controller, CRTC and the chips' own register files.
#pragma once

#include <cstdint>

#include "pc/ports.h"

namespace fastgraf {

constexpr uint16_t seq_port = 0x3C4;  // sequencer index; data at 3C5h
constexpr uint16_t gc_port = 0x3CE;   // graphics controller index; data at 3CFh
constexpr uint16_t misc_read_port = 0x3CC;
constexpr uint16_t status_port = 0x3DA;  // bit 3: vertical retrace
constexpr uint16_t dac_read_index = 0x3C7;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t colour_crtc_port = 0x3D4;

// Inline down to the adapter's registers: a bank switch is a few of these.
inline uint8_t PortIn(uint16_t port) { return pc::port_in(port); }
inline void PortOut(uint16_t port, uint8_t value) { pc::port_out(port, value); }

// Index to `port`, data at `port` + 1.
inline uint8_t ReadIndexed(uint16_t port, uint8_t index) {
  pc::port_out(port, index);
  return pc::port_in(uint16_t(port + 1));
}

inline void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
  pc::port_out(port, index);
  pc::port_out(uint16_t(port + 1), value);
}

// The bits under `mask` become those of `value`; the others keep theirs.
inline void ModifyIndexed(uint16_t port, uint8_t index, uint8_t mask, uint8_t value) {
  pc::port_out(port, index);
  const uint8_t old = pc::port_in(uint16_t(port + 1));
  pc::port_out(uint16_t(port + 1), uint8_t((old & ~mask) | (value & mask)));
}

}  // namespace fastgraf
