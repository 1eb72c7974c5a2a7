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

uint8_t to8(uint8_t v6) { return uint8_t((unsigned(v6 & 0x3F) * 255 + 31) / 63); }

// The colour table as the display sends it, 8 bits a component.
std::array<uint8_t, 256 * 3> palette() {
  std::array<uint8_t, 256 * 3> rgb;
  const Dac& d = adapter().dac;
  for (int i = 0; i < 256; ++i) {
    const auto& e = d.entries[i & d.pixel_mask];
    for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + c] = to8(e[c]);
  }
  return rgb;
}

// The visible graphics bytes, row by row from the display start, handed to
// `run` in the pieces memory holds them in (a row may wrap to its start).
// Stops early, returning false, when `run` does.
template <typename Run>
bool visible_runs(Run run) {
  const Adapter& a = adapter();
  const ModeState& m = a.mode;
  const uint8_t* mem = a.memory.data();
  const uint32_t size = a.memory_size;
  uint32_t line = display_start() % size;
  for (int y = 0; y < m.height; ++y) {
    uint32_t addr = line;
    int left = m.width;
    while (left > 0) {
      const int n = int(std::min<uint32_t>(uint32_t(left), size - addr));
      if (!run(mem + addr, size_t(n))) return false;
      left -= n;
      addr = 0;
    }
    line = uint32_t((uint64_t(line) + m.bytes_per_line) % size);
  }
  return true;
}

void take_text(Picture& p, bool blink_on) {
  using console::columns;
  using console::rows;
  p.kind = ScreenKind::text;
  p.width = columns * 8;
  p.height = rows * 16;
  p.bytes.resize(size_t(columns) * rows * 2);
  uint8_t* out = p.bytes.data();
  bool blinks = false;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= columns; ++col) {
      const console::Cell& cell = console::cell(col, row);
      *out++ = cell.character;
      *out++ = cell.attribute;
      blinks |= (cell.attribute & 0x80) != 0;
    }
  }
  const console::CursorState cur = console::cursor();
  p.cursor = blink_on && cur.visible();
  p.cursor_x = p.cursor ? cur.x : 0;
  p.cursor_y = p.cursor ? cur.y : 0;
  p.cursor_first = p.cursor ? cur.first_line() : 0;
  p.cursor_last = p.cursor ? cur.last_line() : 0;
  p.blink_on = blink_on || !blinks;
}

// With `last` (a picture of the same size) and `changes`, each row's change
// from `last` as well, while the row is at hand.
void take_graphics(Picture& p, const Picture* last = nullptr,
                   std::vector<RowChange>* changes = nullptr) {
  const ModeState& m = adapter().mode;
  p.kind = ScreenKind::graphics;
  p.width = m.width;
  p.height = m.height;
  p.bytes.resize(size_t(m.width) * m.height);
  p.cursor = false;
  p.cursor_x = p.cursor_y = p.cursor_first = p.cursor_last = 0;
  p.blink_on = true;
  uint8_t* out = p.bytes.data();
  if (last == nullptr) {
    visible_runs([&](const uint8_t* from, size_t n) {
      std::memcpy(out, from, n);
      out += n;
      return true;
    });
    return;
  }
  changes->assign(size_t(m.height), RowChange{});
  const uint8_t* before = last->bytes.data();
  int x = 0, y = 0;  // where the next piece starts
  visible_runs([&](const uint8_t* from, size_t n) {
    size_t lo = 0, hi = 0;
    differing(from, before, n, lo, hi);
    if (lo < hi) {
      RowChange& c = (*changes)[size_t(y)];
      const int piece_lo = x + int(lo), piece_hi = x + int(hi);
      c.lo = c.lo < c.hi ? std::min(c.lo, piece_lo) : piece_lo;
      c.hi = std::max(c.hi, piece_hi);
    }
    std::memcpy(out, from, n);
    out += n;
    before += n;
    x += int(n);
    if (x == m.width) x = 0, ++y;
    return true;
  });
}

void size_frame(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.rgb.resize(size_t(width) * height * 3);
}

void render_text(const Picture& p, Frame& frame) {
  using console::columns;
  using console::rows;
  size_frame(frame, columns * 8, rows * 16);
  uint8_t* out = frame.rgb.data();
  for (int row = 1; row <= rows; ++row) {
    for (int line = 0; line < 16; ++line) {
      const uint8_t* cell = &p.bytes[size_t(row - 1) * columns * 2];
      for (int col = 1; col <= columns; ++col, cell += 2) {
        const uint8_t character = cell[0], attribute = cell[1];
        const uint8_t* fg = &p.rgb[size_t(attribute & 0x0F) * 3];
        const uint8_t* bg = &p.rgb[size_t((attribute >> 4) & 0x07) * 3];
        uint8_t bits = font8x16[character][line];
        if ((attribute & 0x80) && !p.blink_on) bits = 0;  // blinking text, off phase
        if (p.cursor && col == p.cursor_x && row == p.cursor_y && line >= p.cursor_first &&
            line <= p.cursor_last)
          bits = 0xFF;
        for (int px = 0; px < 8; ++px, out += 3)
          std::memcpy(out, (bits & (0x80 >> px)) ? fg : bg, 3);
      }
    }
  }
}

void render_graphics(const Picture& p, Frame& frame) {
  size_frame(frame, p.width, p.height);
  const uint8_t* src = p.bytes.data();
  uint8_t* out = frame.rgb.data();
  const size_t pixels = size_t(p.width) * p.height;
  for (size_t i = 0; i < pixels; ++i, out += 3) {
    const uint8_t* c = &p.rgb[size_t(src[i]) * 3];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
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

void take_picture(Picture& picture, bool blink_on) {
  picture.rgb = palette();
  if (!adapter().powered || adapter().mode.text) {
    take_text(picture, blink_on);
  } else {
    take_graphics(picture);
  }
}

bool take_changes(Picture& picture, const Picture& last, std::vector<RowChange>& changes) {
  const Adapter& a = adapter();
  const ModeState& m = a.mode;
  if (!a.powered || m.text || last.kind != ScreenKind::graphics || last.width != m.width ||
      last.height != m.height || last.bytes.size() != size_t(m.width) * m.height)
    return false;
  picture.rgb = palette();
  take_graphics(picture, &last, &changes);
  return true;
}

void differing(const uint8_t* p, const uint8_t* q, size_t n, size_t& lo, size_t& hi) {
  lo = hi = 0;
  if (std::memcmp(p, q, n) == 0) return;
  // From each end 32 bytes at a time, then 8, then one.
  auto apart = [p, q](size_t at) {
    uint64_t a, b;
    std::memcpy(&a, p + at, sizeof a);
    std::memcpy(&b, q + at, sizeof b);
    return a ^ b;
  };
  auto apart32 = [&](size_t at) {
    return apart(at) | apart(at + 8) | apart(at + 16) | apart(at + 24);
  };
  size_t i = 0;
  while (i + 32 <= n && apart32(i) == 0) i += 32;
  while (i + 8 <= n && apart(i) == 0) i += 8;
  while (p[i] == q[i]) ++i;
  size_t j = n;
  while (j >= i + 32 && apart32(j - 32) == 0) j -= 32;
  while (j >= i + 8 && apart(j - 8) == 0) j -= 8;
  while (p[j - 1] == q[j - 1]) --j;
  lo = i;
  hi = j;
}

bool picture_is(const Picture& p, bool blink_on) {
  const Adapter& a = adapter();
  const bool text = !a.powered || a.mode.text;
  if (p.kind != (text ? ScreenKind::text : ScreenKind::graphics)) return false;
  if (p.rgb != palette()) return false;
  if (text) {
    // Small: take it and compare.
    Picture now;
    now.rgb = p.rgb;
    take_text(now, blink_on);
    return now == p;
  }
  const ModeState& m = a.mode;
  if (p.width != m.width || p.height != m.height || p.bytes.size() != size_t(m.width) * m.height)
    return false;
  const uint8_t* taken = p.bytes.data();
  return visible_runs([&](const uint8_t* from, size_t n) {
    if (std::memcmp(taken, from, n) != 0) return false;
    taken += n;
    return true;
  });
}

void render(const Picture& picture, Frame& frame) {
  const size_t cells = size_t(console::columns) * console::rows * 2;
  if (picture.kind == ScreenKind::text && picture.bytes.size() == cells) {
    render_text(picture, frame);
  } else if (picture.kind == ScreenKind::graphics &&
             picture.bytes.size() == size_t(picture.width) * picture.height) {
    render_graphics(picture, frame);
  } else {
    size_frame(frame, 0, 0);  // an empty picture, never taken
  }
}

void scanout(Frame& frame, bool blink_on) {
  Picture picture;
  take_picture(picture, blink_on);
  render(picture, frame);
}

}  // namespace pc::vga
