// The video BIOS as the driver uses it: mode set, the VESA calls and the
// VESA window function reached by a far call.
#pragma once

#include <cstdint>

#include "pc/bios.h"

namespace fastgraf {

// Interrupt 10h, AH = 0.
void BiosSetMode(uint8_t mode);
// VESA calls; each is true when the BIOS answers AX = 004Fh.
bool VesaInfo(uint8_t* buffer256);                                 // 4F00h
bool VesaCallModeInfo(uint16_t number, uint8_t* buffer256);        // 4F01h
bool VesaCallSetMode(uint16_t number);                             // 4F02h
bool VesaDisplayStart(uint16_t first_pixel, uint16_t first_line);  // 4F07h

// 4F05h at winfunc. Inline: a VESA bank switch is two of these.
inline void VesaWindow(uint32_t winfunc, uint16_t window, uint16_t position) {
  pc::Regs r;
  r.ax = 0x4F05;
  r.bx = window;
  r.dx = position;
  pc::far_call(winfunc, r);
}

// Fields of the 4F01h mode information block.
constexpr int vesa_granularity_at = 4;    // window granularity in KB (word)
constexpr int vesa_winfunc_at = 12;       // window function, offset then segment
constexpr int vesa_bytesperline_at = 16;  // bytes per scan line (word)

uint16_t InfoWord(const uint8_t* buffer, int at);
uint32_t InfoFarPointer(const uint8_t* buffer, int at);  // segment:offset as one number

}  // namespace fastgraf
