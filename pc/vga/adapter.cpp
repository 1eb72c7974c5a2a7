#include "pc/vga/adapter.h"

#include <algorithm>
#include <cstring>

#include "pc/vga/scanout.h"
#include "pc/vga/state.h"
#include "pc/vga/window.h"

namespace pc::vga {

Adapter the_adapter;

namespace {

// What the window shows when its bank lies wholly outside video memory.
uint8_t scratch[window_size];

}  // namespace

WindowState the_window = {scratch, true};

void power_on(const Settings& settings) {
  Adapter& a = the_adapter;
  a = Adapter{};
  uint16_t kb = settings.videomem_kb;
  if (kb < 256) kb = 256;
  if (kb > 1024) kb = 1024;
  a.memory_size = uint32_t(kb) * 1024;
  a.memory.assign(a.memory_size + window_size, 0);
  a.vbe_gran_kb = settings.vbe_gran_kb;
  a.chip = make_chip(settings.adapter, kb);
  a.powered = true;
  set_bios_mode(3, true);
}

void power_off() {
  the_adapter = Adapter{};
  the_window = {scratch, true};
}

bool vesa_present() {
  const Adapter& a = the_adapter;
  return a.powered && a.vbe_gran_kb != 0 && a.chip && a.chip->has_vesa();
}

// Bank positions come here as byte offsets, whichever register or BIOS call
// set them. A window that runs past the end of memory has its tail in the
// guard area, refilled with FFh whenever the window is asked for, so writes
// there are lost and reads answer FFh as from absent memory. The pointer is
// worked out here once; asking for the window only refills what is absent.
void set_window_offset(uint32_t offset) {
  Adapter& a = the_adapter;
  a.window_offset = offset;
  the_window.ptr = offset < a.memory_size ? a.memory.data() + offset : scratch;
  the_window.part_absent = the_window.ptr == scratch || offset + window_size > a.memory_size;
}

// Kept out of line: the window request inline only tests and loads.
uint8_t* refilled_window() {
  Adapter& a = the_adapter;
  if (the_window.ptr == scratch) {
    std::memset(scratch, 0xFF, sizeof scratch);
  } else {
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
  const uint32_t crtc = (uint32_t(a.crtc[0x0C]) << 8 | a.crtc[0x0D]) << 2;
  return crtc | (a.chip ? a.chip->start_high() : 0);
}

}  // namespace pc::vga
