// The 64 KB video window at A000h:0000h. The pointer shows the bank that is
// selected now; a program asks for it again after every bank change. A bank
// outside video memory shows a scratch area (writes are lost, reads FFh), so
// no access ever lands outside video memory.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr uint32_t window_size = 0x10000;

// What the window shows now, and whether some of it lies outside video
// memory, so that what is there must read FFh again each time the window is
// asked for. Kept together: every window request reads both. Set by the
// bank registers and the VESA window function only.
struct WindowState {
  uint8_t* ptr;
  bool part_absent;
};
extern WindowState the_window;
uint8_t* refilled_window();

// A bank register that is a port of its own, as the Tseng segment select
// is: the chip's register and the bank it decodes, reached without a call
// into the chip, and the window each of its banks shows, worked out when
// the chip is fitted. A bank switch is the port write a frame does most;
// this way it is a few loads and stores. Set by the adapter only.
struct OwnBankPort {
  static constexpr int banks = 16;
  uint16_t port = 0;         // 0: none, or the adapter is off
  uint8_t bank_bits = 0;     // the bits of a value that make the write bank, 64 KB units
  uint8_t* value = nullptr;  // the chip's register, read back by the program
  uint32_t* bank = nullptr;  // the chip's bank, a byte offset
  WindowState windows[banks];
};
extern OwnBankPort own_bank;

// A write to that port, as the chip's port write does it: the register
// takes the value; the window moves only when the bank changes, so that a
// VESA window set since stays until the chip's bank moves.
inline void write_own_bank_port(uint8_t value) {
  OwnBankPort& p = own_bank;
  *p.value = value;
  const uint8_t bank = uint8_t(value & p.bank_bits);
  const uint32_t offset = uint32_t(bank) << 16;
  if (offset == *p.bank) return;
  *p.bank = offset;
  the_window = p.windows[bank];
}

// Inline, so that asking for a window inside memory costs no more than a
// test and a load.
inline uint8_t* video_window() {
  if (the_window.part_absent) [[unlikely]]
    return refilled_window();
  return the_window.ptr;
}

}  // namespace pc::vga
