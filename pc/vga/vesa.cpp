// The VESA BIOS extension (version 1.2) over whatever chip is fitted. Its
// window can sit at any multiple of the granularity setting, whatever the
// chip's own bank registers could express.
//
// 4F00h controller information, 4F01h mode information, 4F02h set mode,
// 4F03h current mode, 4F05h window position (also through the far address
// that 4F01h reports), 4F07h display start. Success: AX = 004Fh; a call
// understood but failed: AX = 014Fh.
//
// Windows: window A (0) is the write window, window B (1) the read window,
// both at A000h. The window pointer shows window A's position; the driver
// always moves both together.
#include <algorithm>
#include <cstring>

#include "pc/bios.h"
#include "pc/vga/scanout.h"
#include "pc/vga/state.h"
#include "pc/vga/window.h"

namespace pc::vga {

namespace {

constexpr uint16_t bios_segment = 0xC000;
constexpr uint16_t window_function_offset = 0x0150;
constexpr uint16_t oem_string_offset = 0x0180;
constexpr uint16_t mode_list_offset = 0x01A0;
constexpr uint16_t ok = 0x004F, failed = 0x014F;

constexpr BiosMode vesa_modes[] = {
    {0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}};

const BiosMode* find_vesa_mode(uint16_t number) {
  for (const BiosMode& m : vesa_modes)
    if (m.number == number) return &m;
  return nullptr;
}

bool fits(const BiosMode& m) { return uint32_t(m.width) * m.height <= adapter().memory_size; }

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put_far(uint8_t* p, uint16_t segment, uint16_t offset) {
  put16(p, offset);
  put16(p + 2, segment);
}

void controller_info(Regs& r) {
  if (!r.es_di) {
    r.ax = failed;
    return;
  }
  uint8_t* b = r.es_di;
  std::memset(b, 0, 256);
  std::memcpy(b, "VESA", 4);
  put16(b + 4, 0x0102);
  put_far(b + 6, bios_segment, oem_string_offset);
  put_far(b + 14, bios_segment, mode_list_offset);
  put16(b + 18, uint16_t(adapter().memory_size / 65536));
  r.ax = ok;
}

void mode_info(Regs& r) {
  const BiosMode* m = find_vesa_mode(r.cx & 0x3FFF);
  if (!m || !r.es_di) {
    r.ax = failed;
    return;
  }
  const Adapter& a = adapter();
  uint8_t* b = r.es_di;
  std::memset(b, 0, 256);
  // supported (when it fits), extended information, colour, graphics
  put16(b + 0, fits(*m) ? 0x1B : 0x1A);
  b[2] = 0x05;  // window A: present, writable
  b[3] = 0x03;  // window B: present, readable
  put16(b + 4, a.vbe_gran_kb);
  put16(b + 6, 64);
  put16(b + 8, 0xA000);
  put16(b + 10, 0xA000);
  put_far(b + 12, bios_segment, window_function_offset);
  put16(b + 16, m->width);
  put16(b + 18, m->width);
  put16(b + 20, m->height);
  b[22] = 8;  // character cell
  b[23] = 16;
  b[24] = 1;  // planes
  b[25] = 8;  // bits per pixel
  b[26] = 1;  // banks
  b[27] = 4;  // packed pixels
  const uint32_t page = uint32_t(m->width) * m->height;
  b[29] = uint8_t(std::min<uint32_t>(255, a.memory_size / page > 0 ? a.memory_size / page - 1 : 0));
  b[30] = 1;
  r.ax = ok;
}

void set_mode(Regs& r) {
  const uint16_t number = r.bx & 0x3FFF;
  const bool clear = (r.bx & 0x8000) == 0;
  if (r.bx & 0x4000) {  // no linear frame buffer
    r.ax = failed;
    return;
  }
  if (number < 0x100) {
    r.ax = set_bios_mode(number, clear) ? ok : failed;
    return;
  }
  const BiosMode* m = find_vesa_mode(number);
  if (!m || !fits(*m)) {
    r.ax = failed;
    return;
  }
  if (!set_bios_mode(0x13, clear)) {  // the common part: registers, palette, memory
    r.ax = failed;
    return;
  }
  adapter().mode = ModeState{m->number, false, m->width, m->height, m->width, true};
  r.ax = ok;
}

void window_control(Regs& r) {
  Adapter& a = adapter();
  const uint8_t window = r.bx & 0xFF;
  if (window > 1) {
    r.ax = failed;
    return;
  }
  if ((r.bx >> 8) == 1) {
    r.dx = a.vesa_window[window];
    r.ax = ok;
    return;
  }
  if ((r.bx >> 8) != 0) {
    r.ax = failed;
    return;
  }
  a.vesa_window[window] = r.dx;
  if (window == 0) {
    const uint64_t offset = uint64_t(r.dx) * a.vbe_gran_kb * 1024;
    set_window_offset(offset < a.memory_size ? uint32_t(offset) : a.memory_size);
  }
  r.ax = ok;
}

void display_start_control(Regs& r) {
  Adapter& a = adapter();
  const uint8_t sub = r.bx & 0x7F;  // bit 7: during retrace, same for us
  if (sub == 1) {
    const uint32_t bpl = a.mode.bytes_per_line ? a.mode.bytes_per_line : 1;
    const uint32_t start = display_start();
    r.bx = 0;
    r.cx = uint16_t(start % bpl);
    r.dx = uint16_t(start / bpl);
    r.ax = ok;
    return;
  }
  if (sub != 0) {
    r.ax = failed;
    return;
  }
  a.vesa_start = uint32_t(r.dx) * a.mode.bytes_per_line + r.cx;
  a.start_from_vesa = true;
  r.ax = ok;
}

}  // namespace

void vesa_window_function(Regs& r) { window_control(r); }

uint32_t window_function_address() { return uint32_t(bios_segment) << 16 | window_function_offset; }

void vesa_call(Regs& r) {
  if (!vesa_present()) return;  // a plain VGA BIOS leaves AX as it was
  switch (r.al()) {
    case 0x00: controller_info(r); break;
    case 0x01: mode_info(r); break;
    case 0x02: set_mode(r); break;
    case 0x03:
      r.bx = adapter().mode.number;
      r.ax = ok;
      break;
    case 0x05: window_control(r); break;
    case 0x07: display_start_control(r); break;
    default: break;
  }
}

}  // namespace pc::vga

namespace pc {

// The only far address the BIOS hands out is the VESA window function.
void far_call(uint32_t seg_off, Regs& r) {
  if (seg_off != vga::window_function_address() || !vga::vesa_present()) return;
  vga::vesa_window_function(r);
}

}  // namespace pc
