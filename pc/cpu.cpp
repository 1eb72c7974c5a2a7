#include "pc/cpu.h"

#include "pc/devices.h"

namespace pc::cpu {

namespace {

Cpu model = Cpu::i386;
uint16_t flags = 0x0002;  // bit 1 always reads 1

}  // namespace

void power_on(Cpu m) {
  model = m;
  flags = 0x0002;
}

// Bits 12-15 (I/O privilege level, nested task, reserved) tell the
// processors apart: an 8086 cannot clear them, an 80286 in real mode
// cannot set them, an 80386 keeps what it is given.
uint16_t read_flags() {
  switch (model) {
    case Cpu::i8086: return uint16_t(flags | 0xF000);
    case Cpu::i286: return uint16_t(flags & 0x0FFF);
    case Cpu::i386: break;
  }
  return flags;
}

void write_flags(uint16_t value) { flags = uint16_t(value | 0x0002); }

}  // namespace pc::cpu
