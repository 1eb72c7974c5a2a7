// Port access of the driver: plain ports and the indexed registers of the
// sequencer, graphics controller, CRTC and the chips' own register files.
#pragma once

#include <cstdint>

namespace fastgraf {

constexpr uint16_t seq_port = 0x3C4;  // sequencer index; data at 3C5h
constexpr uint16_t gc_port = 0x3CE;   // graphics controller index; data at 3CFh
constexpr uint16_t misc_read_port = 0x3CC;
constexpr uint16_t status_port = 0x3DA;  // bit 3: vertical retrace
constexpr uint16_t dac_read_index = 0x3C7;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t colour_crtc_port = 0x3D4;

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Index to `port`, data at `port` + 1.
uint8_t ReadIndexed(uint16_t port, uint8_t index);
void WriteIndexed(uint16_t port, uint8_t index, uint8_t value);
// The bits under `mask` become those of `value`; the others keep theirs.
void ModifyIndexed(uint16_t port, uint8_t index, uint8_t mask, uint8_t value);

}  // namespace fastgraf
