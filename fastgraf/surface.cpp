// Pages of whole 64 KB banks, bank selection, the display start, the clip
// window and the primitives the viewer draws with.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fastgraf/driver.h"
#include "fastgraf/hw/bios.h"
#include "fastgraf/hw/ports.h"
#include "fastgraf/hw/window.h"
#include "fastgraf/rows.h"

namespace fastgraf {

uint16_t activepage = 0;
int16_t left = 0, right = 0, up = 0, down = 0;

uint16_t xmax = 0, ymax = 0;
uint16_t bytesperline = 0;
uint16_t pagebanks = 0;
uint16_t firstbank = 0;
uint16_t curbank = no_bank;

uint8_t bankkind = 0;
uint16_t granshift = 0;
uint32_t winfunc = 0;

void SetActivePage(uint8_t page) {
  activepage = page;
  firstbank = uint16_t(page * pagebanks);
}

void SetVisualPage(uint8_t page) { SetVStart(uint32_t(page) * pagebanks * 65536u); }

uint16_t GetMaxX() { return xmax; }
uint16_t GetMaxY() { return ymax; }

void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  left = x1 < x2 ? x1 : x2;
  right = x1 < x2 ? x2 : x1;
  up = y1 < y2 ? y1 : y2;
  down = y1 < y2 ? y2 : y1;
}

// Bank select registers per adapter kind:
//   1 Cirrus, 8 Paradise  graphics 09h := bank x 16 (4 KB units)
//   2, 3 Trident          sequencer 0Bh write then read (new mode),
//                         sequencer 0Eh bits 0-3 := bank xor 2
//   4 ET3000              3CDh := read bank (bits 3-5) and write bank (0-2), 40h: 64 KB segments
//   5 ET4000              3CDh := read bank (bits 4-7) and write bank (0-3)
//   6 Oak                 3DEh index 11h := read and write bank, nibble each
//   7 S3                  CRTC 38h := 48h (unlock), CRTC 31h bit 0 := 1 (enable), CRTC 35h bits 0-3
//   0 VESA                window function for window 0, then window 1
void SetBank(uint16_t bank) {
  if (bank == curbank) return;
  curbank = bank;
  const uint8_t b = uint8_t(bank);
  switch (bankkind) {
    case chipset_vesa: {
      const uint16_t position = uint16_t((uint32_t(bank) * 64) >> granshift);
      VesaWindow(winfunc, 0, position);
      VesaWindow(winfunc, 1, position);
      break;
    }
    case chipset_cirrus:
    case chipset_paradise: WriteIndexed(gc_port, 0x09, uint8_t(b * 16)); break;
    case chipset_trident8800:
    case chipset_trident8900:
      WriteIndexed(seq_port, 0x0B, 0);
      ReadIndexed(seq_port, 0x0B);
      ModifyIndexed(seq_port, 0x0E, 0x0F, uint8_t(b ^ 2));
      break;
    case chipset_et3000: PortOut(0x3CD, uint8_t(b * 9 + 0x40)); break;
    case chipset_et4000: PortOut(0x3CD, uint8_t(b * 17)); break;
    case chipset_oak: WriteIndexed(0x3DE, 0x11, uint8_t(b * 17)); break;
    case chipset_s3:
      WriteIndexed(colour_crtc_port, 0x38, 0x48);
      ModifyIndexed(colour_crtc_port, 0x31, 0x01, 0x01);
      ModifyIndexed(colour_crtc_port, 0x35, 0x0F, b);
      break;
    default: break;  // no supported chip: no bank registers
  }
}

// Display start: CRTC 0Dh takes address bits 2-9, 0Ch bits 10-17; bits
// 18-21 (h) go to the chip:
//   1 Cirrus     CRTC 1Bh bit 0 := h bit 0, bit 2 := h bit 1
//   2 Trident    CRTC 1Eh bit 5 := h bit 0
//   3 Trident    CRTC 1Eh bit 5 := h bit 0, bit 7 := 1; sequencer 0Bh := 0;
//                sequencer 0Eh bit 0 := h bit 1
//   4 ET3000     CRTC 23h bit 1 := h bit 0
//   5 ET4000     CRTC 33h bits 0-1 := h
//   6 Oak        3DEh index 14h bits 0-3 := h (without it a page past
//                256 KB could never be shown)
//   7 S3         CRTC 38h := 48h, CRTC 31h bits 4-5 := h
//   8 Paradise   graphics 0Dh bits 3-4 := h
// VESA sets it by line and pixel through the BIOS.
void SetVStart(uint32_t address) {
  if (bankkind == chipset_vesa) {
    // Before a VESA mode has told its line length there is no line to count in.
    if (bytesperline == 0) return;
    VesaDisplayStart(uint16_t(address % bytesperline), uint16_t(address / bytesperline));
    return;
  }
  if (bankkind > chipset_paradise) return;
  WriteIndexed(crtcport, 0x0D, uint8_t(address >> 2));
  WriteIndexed(crtcport, 0x0C, uint8_t(address >> 10));
  const uint8_t h = uint8_t((address >> 18) & 0x0F);
  switch (bankkind) {
    case chipset_cirrus:
      ModifyIndexed(crtcport, 0x1B, 0x05, uint8_t((h & 1) | (h & 2) << 1));
      break;
    case chipset_trident8800: ModifyIndexed(crtcport, 0x1E, 0x20, uint8_t((h & 1) << 5)); break;
    case chipset_trident8900:
      ModifyIndexed(crtcport, 0x1E, 0xA0, uint8_t(0x80 | (h & 1) << 5));
      WriteIndexed(seq_port, 0x0B, 0);
      ModifyIndexed(seq_port, 0x0E, 0x01, uint8_t((h >> 1) & 1));
      break;
    case chipset_et3000: ModifyIndexed(crtcport, 0x23, 0x02, uint8_t((h & 1) << 1)); break;
    case chipset_et4000: ModifyIndexed(crtcport, 0x33, 0x03, h); break;
    case chipset_s3:
      WriteIndexed(colour_crtc_port, 0x38, 0x48);
      ModifyIndexed(colour_crtc_port, 0x31, 0x30, uint8_t(h << 4));
      break;
    case chipset_paradise: ModifyIndexed(gc_port, 0x0D, 0x18, uint8_t(h << 3)); break;
    case chipset_oak: ModifyIndexed(0x3DE, 0x14, 0x0F, h); break;
    default: break;
  }
}

void ClearScreen() {
  const uint32_t zero = 0;
  for (uint32_t i = 0; i < pagebanks; ++i) {
    SetBank(uint16_t(firstbank + i));
    uint8_t* win = VideoWindow();
    for (uint32_t o = 0; o < window_bytes; o += 4) std::memcpy(win + o, &zero, 4);
  }
}

void WaitForRetrace() {
  while (PortIn(status_port) & 0x08) {
  }
  while (!(PortIn(status_port) & 0x08)) {
  }
}

namespace {

// Bresenham's walk, count pixels: a step along the major axis after every
// pixel but the last, one along the minor axis after any pixel whose error
// term is not negative. The minor step is taken by a mask, not a jump: its
// pattern is what a branch predictor cannot learn.
//
// Through a spot, bank by bank, each step on its own as the bank selection
// has it (a move by 0 selects nothing).
inline void WalkLine(Spot& s, uint8_t c, int32_t count, int32_t e, int32_t two_major,
                     int32_t two_minor, int32_t major_step, int32_t minor_step) {
  for (;;) {
    const int32_t minor = ~(e >> 31);  // all ones when e >= 0
    s.Pixel() = c;
    s.Move(minor_step & minor);
    e += two_minor - (two_major & minor);
    if (--count == 0) break;
    s.Move(major_step);
  }
}

// Inside one bank, with a plain pointer: both steps in one addition, and
// the error term's update kept to a short chain.
inline void WalkLine(uint8_t* p, uint8_t c, int32_t count, int32_t e, int32_t two_major,
                     int32_t two_minor, int32_t major_step, int32_t minor_step) {
  const int32_t both = major_step + minor_step, after_minor = two_minor - two_major;
  for (;;) {
    const int32_t no_minor = e >> 31;  // all ones when e < 0
    *p = c;
    if (--count == 0) break;
    p += both - (minor_step & no_minor);
    e += after_minor + (two_major & no_minor);
  }
}

// The bank holding every address from `a` + `low` to `a` + `high`, or
// no_bank when they lie in more than one (or wrap past the last address).
uint16_t OneBank(uint32_t a, int64_t low, int64_t high) {
  const int64_t lo = int64_t(a) + low, hi = int64_t(a) + high;
  if (lo < 0 || hi > int64_t(UINT32_MAX) || (lo >> 16) != (hi >> 16)) return no_bank;
  return uint16_t(lo >> 16);
}

// The window of `bank`, selected.
uint8_t* WindowOf(uint16_t bank) {
  if (bank != curbank) SetBank(bank);
  return VideoWindow();
}

}  // namespace

// A line whose addresses all lie in one bank is walked with a plain
// pointer; one that crosses banks moves bank by bank. Both take the same
// steps and select the same banks: every place a step passes through, the
// one after the last pixel too, is in the range tested for the plain walk.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  const uint8_t c = uint8_t(colour);
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t line = bytesperline;
  if (x1 == x2) {
    const int16_t top = y1 < y2 ? y1 : y2;
    const int32_t n = std::abs(int32_t(y2) - y1) + 1;
    const uint32_t a = AddressOf(x1, top);
    const uint16_t bank = OneBank(a, 0, (n - 1) * line);
    if (bank != no_bank) {
      uint8_t* p = WindowOf(bank) + (a & 0xFFFF);
      for (int32_t k = 0; k < n; ++k, p += line) *p = c;
      return;
    }
    Spot s = SpotAt(x1, top);
    for (int32_t k = n; k > 0; --k) {
      s.Pixel() = c;
      if (k > 1) NextRow(s);
    }
    return;
  }
  if (y1 == y2) {
    Spot s = SpotAt(x1, y1);
    DoRow(s, int32_t(x2) - x1 + 1,
          [c](uint8_t* dst, int32_t, int32_t count) { FillBytes(dst, count, c); });
    return;
  }
  const int32_t dx = int32_t(x2) - x1;
  const int32_t dy = std::abs(int32_t(y1) - y2);
  const bool x_major = !(dx < dy);
  const bool down = y2 > y1;
  const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int32_t ystep = down ? int32_t(bytesperline) : -int32_t(bytesperline);
  const int32_t major_step = x_major ? 1 : ystep, minor_step = x_major ? ystep : 1;
  const int32_t two_major = 2 * major, two_minor = 2 * minor;
  const int32_t e = two_minor - major;
  // The walk covers the box of the two end points; after the last pixel a
  // minor step may still lead one line (x major) or one column further.
  const int64_t rows = x_major ? dy + 1 : dy, columns = x_major ? dx : dx + 1;
  const uint32_t a = AddressOf(x1, y1);
  const uint16_t bank =
      down ? OneBank(a, 0, rows * line + columns) : OneBank(a, -rows * line, columns);
  if (bank != no_bank) {
    uint8_t* p = WindowOf(bank) + (a & 0xFFFF);
    WalkLine(p, c, major + 1, e, two_major, two_minor, major_step, minor_step);
    return;
  }
  Spot s = SpotAt(x1, y1);
  WalkLine(s, c, major + 1, e, two_major, two_minor, major_step, minor_step);
}

void Rect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipToWindow(cx, cy, cw, ch)) return;
  const uint8_t c = uint8_t(colour);
  Spot s = SpotAt(int16_t(cx), int16_t(cy));
  EachRow(
      s, ch, cw, [c, cw](uint8_t* dst, int32_t) { FillBytes(dst, cw, c); },
      [c](int32_t) {
        return [c](uint8_t* dst, int32_t, int32_t count) { FillBytes(dst, count, c); };
      });
}

ShapeClip ClipShape(int16_t x, int16_t y, uint16_t b, uint16_t h) {
  ShapeClip k{x, y, 0, 0, 0, 0};
  int32_t cx = x, cy = y;
  if (cx < left) {
    k.skipx = left - cx;
    cx = left;
  }
  if (cy < up) {
    k.skipy = up - cy;
    cy = up;
  }
  k.w = int32_t(b) - k.skipx;
  if (cx + k.w - 1 > right) k.w = right - cx + 1;
  if (k.w <= 0) return k;
  k.r = int32_t(h) - k.skipy;
  if (cy + k.r - 1 > down) k.r = down - cy + 1;
  k.x = int16_t(cx);
  k.y = int16_t(cy);
  return k;
}

void PutShapeAdd(int16_t x, int16_t y, uint16_t add, PBitMap bitmap) {
  if (bitmap == nullptr) return;
  const ShapeClip k = ClipShape(x, y, bitmap->b, bitmap->h);
  if (!k.visible()) return;
  const uint8_t a = uint8_t(add);
  const uint8_t* src = bitmap->map + k.skipy * bitmap->b + k.skipx;
  Spot s = SpotAt(k.x, k.y);
  const int32_t b = bitmap->b, w = k.w;
  EachRow(
      s, k.r, w, [src, a, b, w](uint8_t* dst, int32_t row) { AddBytes(dst, src + row * b, w, a); },
      [src, a, b](int32_t row) {
        return [from = src + row * b, a](uint8_t* dst, int32_t first, int32_t count) {
          AddBytes(dst, from + first, count, a);
        };
      });
}

}  // namespace fastgraf
