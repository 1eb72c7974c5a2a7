/*
 * Each call loads a fresh register set, raises interrupt 10h and, for the VESA calls, judges the
 * outcome by AX alone; the two Info readers pick little-endian fields out of a byte buffer.
 */
#include "fastgraf/hw/bios.h"

#include "pc/bios.h"

namespace fastgraf {

namespace {

constexpr uint16_t vesa_ok = 0x004F;

}  // namespace

void BiosSetMode(uint8_t mode) {
  pc::Regs r;
  // An 8-bit mode fills only AL, so AH stays 0, the mode-set function.
  r.ax = mode;
  pc::int10(r);
}

bool VesaInfo(uint8_t* buffer256) {
  pc::Regs r;
  r.ax = 0x4F00;
  r.es_di = buffer256;
  pc::int10(r);
  return r.ax == vesa_ok;
}

bool VesaCallModeInfo(uint16_t number, uint8_t* buffer256) {
  pc::Regs r;
  r.ax = 0x4F01;
  r.cx = number;
  r.es_di = buffer256;
  pc::int10(r);
  return r.ax == vesa_ok;
}

bool VesaCallSetMode(uint16_t number) {
  pc::Regs r;
  r.ax = 0x4F02;
  r.bx = number;
  pc::int10(r);
  return r.ax == vesa_ok;
}

bool VesaDisplayStart(uint16_t first_pixel, uint16_t first_line) {
  pc::Regs r;
  r.ax = 0x4F07;
  r.bx = 0;
  r.cx = first_pixel;
  r.dx = first_line;
  pc::int10(r);
  return r.ax == vesa_ok;
}

uint16_t InfoWord(const uint8_t* buffer, int at) {
  return uint16_t(buffer[at] | (buffer[at + 1] << 8));
}

uint32_t InfoFarPointer(const uint8_t* buffer, int at) {
  const uint32_t offset = InfoWord(buffer, at);
  const uint32_t segment = InfoWord(buffer, at + 2);
  // Segment C000h with offset 1234h gives C0001234h, not a linear address.
  return segment << 16 | offset;
}

}  // namespace fastgraf
