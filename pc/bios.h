// Software interrupts of the emulated PC: the video BIOS (10h, with the
// VESA extension) and the mouse driver (33h), and far calls into BIOS code.
#pragma once

#include <cstdint>

namespace pc {

// The register set of a software-interrupt call. ES:DI buffers are given
// as a host pointer (`es_di`), which is what the program's buffer is.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, es = 0;
  uint8_t* es_di = nullptr;
  bool carry = false;

  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
};

void int10(Regs& r);  // video BIOS
void int33(Regs& r);  // mouse driver

// Calls the code at the far address `segment:offset` (as 4F01h reports the
// VESA window function). Only addresses the BIOS handed out do anything.
void far_call(uint32_t seg_off, Regs& r);

}  // namespace pc
