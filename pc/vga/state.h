// The adapter's state, shared by its register, memory, BIOS and scan-out
// files. Not for use outside pc/vga.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/bios.h"
#include "pc/vga/chips/chip.h"
#include "pc/vga/window.h"

namespace pc::vga {

// What the BIOS set last.
struct ModeState {
  uint16_t number = 3;
  bool text = true;
  uint16_t width = 640, height = 400;  // pixels
  uint16_t bytes_per_line = 0;
  bool vesa = false;  // set through 4F02h
};

// The 256-entry colour table with its read and write indexes.
struct Dac {
  std::array<std::array<uint8_t, 3>, 256> entries{};
  uint8_t write_index = 0, write_component = 0;
  uint8_t read_index = 0, read_component = 0;
  bool last_was_read = false;  // 3C7h reads 00h after a read index, 03h after a write index
  uint8_t pixel_mask = 0xFF;
};

struct Adapter {
  // The fields a port write or a window request reads come first, so that
  // they share a cache line or two; the colour table comes last.
  std::vector<uint8_t> memory;  // memory_size bytes, then a guard of one window
  uint32_t memory_size = 0;
  bool powered = false;
  std::unique_ptr<Chip> chip;

  uint8_t misc = 0x63;  // bit 0: CRTC at 3D4h (colour)
  uint8_t seq_index = 0, gc_index = 0, crtc_index = 0;
  std::array<uint8_t, 5> seq{};
  std::array<uint8_t, 9> gc{};
  std::array<uint8_t, 0x19> crtc{};

  // Display start: from the CRTC and chip bits, or set by VESA 4F07h.
  bool start_from_vesa = false;
  uint32_t vesa_start = 0;
  uint16_t vesa_window[2] = {0, 0};  // window positions in granularity units

  bool status_read = false;  // the status port was read, last at last_status_read_us
  uint64_t last_status_read_us = 0;

  ModeState mode;
  uint16_t vbe_gran_kb = 64;  // 0: no VESA BIOS
  bool vesa_bios = false;     // the board carries a VESA BIOS: known at power-on
  Dac dac;
};

// The one adapter, reached inline: every port access starts here.
extern Adapter the_adapter;
inline Adapter& adapter() { return the_adapter; }

// What the window shows when its bank lies wholly outside video memory.
extern uint8_t absent_window[window_size];

// What the window shows from video memory offset `offset` on. A window that
// runs past the end of memory has its tail in the guard area, refilled with
// FFh whenever the window is asked for, so writes there are lost and reads
// answer FFh as from absent memory. The pointer is worked out here once
// (for the bank port, once per bank when the chip is fitted); asking for
// the window only refills what is absent.
inline WindowState window_at(uint32_t offset) {
  Adapter& a = the_adapter;
  uint8_t* const ptr = offset < a.memory_size ? a.memory.data() + offset : absent_window;
  return {ptr, ptr == absent_window || offset + window_size > a.memory_size};
}
// Sets the window to show video memory from `offset` on.
inline void set_window_offset(uint32_t offset) { the_window = window_at(offset); }

void load_text_palette();  // the 16 text colours and a default ramp
void clear_memory();
// Inline: every call of the VESA window function asks.
inline bool vesa_present() { return the_adapter.powered && the_adapter.vesa_bios; }

// A BIOS mode set (chip modes and 03h, 13h); false when the mode is unknown
// or needs more memory than fitted, and then nothing changed.
bool set_bios_mode(uint16_t number, bool clear);
void vesa_call(Regs& r);  // AH = 4Fh
uint32_t window_function_address();
void vesa_window_function(Regs& r);  // 4F05h, as called at its far address

// The registers as the ports see them.
uint8_t read_register(uint16_t port);
void write_register(uint16_t port, uint8_t value);

}  // namespace pc::vga
