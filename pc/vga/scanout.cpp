// Scan-out: the visible screen into an RGB frame. Text mode draws the
// console's cells through the 8x16 font; a 256-colour mode reads video
// memory from the display start, one byte a pixel, through the colour
// table. Addresses past the end of memory wrap to its start, as the
// display's address counter does.
#include "pc/vga/scanout.h"

#include <algorithm>
#include <cstring>

#include "pc/console.h"
#include "pc/vga/font.h"
#include "pc/vga/state.h"

namespace pc::vga {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

uint8_t to8(uint8_t v6) { return uint8_t((unsigned(v6 & 0x3F) * 255 + 31) / 63); }

void make_lut(Rgb lut[256]) {
  const Dac& d = adapter().dac;
  for (int i = 0; i < 256; ++i) {
    const auto& e = d.entries[i & d.pixel_mask];
    lut[i] = {to8(e[0]), to8(e[1]), to8(e[2])};
  }
}

void size_frame(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.rgb.resize(size_t(width) * height * 3);
}

inline void put(uint8_t*& out, const Rgb& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out += 3;
}

void scan_text(Frame& frame, bool blink_on, const Rgb lut[256]) {
  using console::columns;
  using console::rows;
  size_frame(frame, columns * 8, rows * 16);
  const console::CursorState cur = console::cursor();
  const bool show_cursor = blink_on && cur.visible();
  uint8_t* out = frame.rgb.data();
  for (int row = 1; row <= rows; ++row) {
    for (int line = 0; line < 16; ++line) {
      for (int col = 1; col <= columns; ++col) {
        const console::Cell& cell = console::cell(col, row);
        const Rgb& fg = lut[cell.attribute & 0x0F];
        const Rgb& bg = lut[(cell.attribute >> 4) & 0x07];
        uint8_t bits = font8x16[cell.character][line];
        if ((cell.attribute & 0x80) && !blink_on) bits = 0;  // blinking text, off phase
        if (show_cursor && col == cur.x && row == cur.y && line >= cur.first_line() &&
            line <= cur.last_line())
          bits = 0xFF;
        for (int px = 0; px < 8; ++px) put(out, (bits & (0x80 >> px)) ? fg : bg);
      }
    }
  }
}

void scan_graphics(Frame& frame, const Rgb lut[256]) {
  const Adapter& a = adapter();
  const ModeState& m = a.mode;
  size_frame(frame, m.width, m.height);
  const uint8_t* mem = a.memory.data();
  const uint32_t size = a.memory_size;
  uint32_t line = display_start() % size;
  uint8_t* out = frame.rgb.data();
  for (int y = 0; y < m.height; ++y) {
    uint32_t addr = line;
    int left = m.width;
    while (left > 0) {
      const int run = int(std::min<uint32_t>(uint32_t(left), size - addr));
      const uint8_t* src = mem + addr;
      for (int x = 0; x < run; ++x) put(out, lut[src[x]]);
      left -= run;
      addr = 0;
    }
    line = uint32_t((uint64_t(line) + m.bytes_per_line) % size);
  }
}

}  // namespace

ScreenInfo screen() {
  const ModeState& m = adapter().mode;
  ScreenInfo s;
  s.kind = m.text ? ScreenKind::text : ScreenKind::graphics;
  s.width = m.width;
  s.height = m.height;
  s.bios_mode = m.number;
  return s;
}

void scanout(Frame& frame, bool blink_on) {
  Rgb lut[256];
  make_lut(lut);
  if (!adapter().powered || adapter().mode.text) {
    scan_text(frame, blink_on, lut);
  } else {
    scan_graphics(frame, lut);
  }
}

}  // namespace pc::vga
