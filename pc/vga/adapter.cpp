/*
 * Owns the one adapter, its video memory and the window the CPU sees, and builds and tears them
 * down. Power-on makes the memory, then the chip, then the shortcut for its bank port, and sets
 * text mode last; power-off points the window back at the absent one.
 */
#include "pc/vga/adapter.h"

#include <algorithm>
#include <cstring>

#include "pc/ports.h"
#include "pc/vga/scanout.h"
#include "pc/vga/state.h"
#include "pc/vga/window.h"

namespace pc::vga {

Adapter the_adapter;

uint8_t absent_window[window_size];

WindowState the_window = {absent_window, true};

OwnBankPort own_bank;

namespace {

// Links the chip's bank port, if it has one, for the inline port write
// (after the chip and the memory are in place).
void link_own_bank_port() {
  Adapter& a = the_adapter;
  own_bank = OwnBankPort{};
  if (!a.chip || a.chip->bank_port() == 0) return;
  Chip& chip = *a.chip;
  // The mask keeps a bank number within the windows table.
  own_bank.bank_bits = uint8_t(chip.bank_port_bits() & (OwnBankPort::banks - 1));
  own_bank.value = chip.bank_port_value();
  own_bank.bank = chip.bank_register();
  for (int k = 0; k < OwnBankPort::banks; ++k) own_bank.windows[k] = window_at(uint32_t(k) << 16);
  own_bank.port = chip.bank_port();
}

}  // namespace

void power_on(const Settings& settings) {
  Adapter& a = the_adapter;
  // The shortcut points into the old chip and memory, so it is cleared before they are freed.
  own_bank = OwnBankPort{};
  a = Adapter{};
  uint16_t kb = settings.videomem_kb;
  if (kb < 256) kb = 256;
  if (kb > 1024) kb = 1024;
  a.memory_size = uint32_t(kb) * 1024;
  a.memory.assign(a.memory_size + window_size, 0);
  a.vbe_gran_kb = settings.vbe_gran_kb;
  a.chip = make_chip(settings.adapter, kb);
  a.vesa_bios = a.vbe_gran_kb != 0 && a.chip->has_vesa();
  link_own_bank_port();
  a.powered = true;
  // set_bios_mode refuses to work until powered is set.
  set_bios_mode(3, true);
}

void power_off() {
  own_bank = OwnBankPort{};
  the_adapter = Adapter{};
  the_window = {absent_window, true};
}

// Kept out of line: the window request inline only tests and loads.
uint8_t* refilled_window() {
  Adapter& a = the_adapter;
  if (the_window.ptr == absent_window) {
    std::memset(absent_window, 0xFF, sizeof absent_window);
  } else {
    // The window_size bytes past the real memory are padding; refilling them drops whatever was
    // written there.
    std::memset(a.memory.data() + a.memory_size, 0xFF, window_size);
  }
  return the_window.ptr;
}

void clear_memory() {
  Adapter& a = the_adapter;
  std::fill(a.memory.begin(), a.memory.end(), 0);
}

const uint8_t* video_memory() { return the_adapter.memory.data(); }
uint32_t video_memory_size() { return the_adapter.memory_size; }

uint32_t display_start() {
  const Adapter& a = the_adapter;
  if (a.start_from_vesa) return a.vesa_start;
  // The two registers count in units of 4 bytes: 40h and 00h give 4000h, shifted to byte 10000h.
  // They reach bits 2-17, so the chip's high bits from 18 up don't overlap.
  const uint32_t crtc = (uint32_t(a.crtc[0x0C]) << 8 | a.crtc[0x0D]) << 2;
  return crtc | (a.chip ? a.chip->start_high() : 0);
}

}  // namespace pc::vga
