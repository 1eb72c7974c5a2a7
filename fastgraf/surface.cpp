// Pages of whole 64 KB banks, bank selection, the display start, the clip
// window and the primitives the viewer draws with (Line: line.cpp).
#include <cstring>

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
namespace {

// The kinds whose switch is more than one port write, and the Tseng chips
// when their port cannot be written inline (no adapter powered).
[[gnu::noinline]] void SetOtherBank(uint16_t bank) {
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

}  // namespace

// The Tseng chips, the usual adapter, take one port write, done inline;
// the others go out of line.
void SetBank(uint16_t bank) {
  if (bank == curbank || SwitchTsengBank(bank)) return;
  curbank = bank;
  SetOtherBank(bank);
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

// Any rectangle: clipped, row by row through the banks.
[[gnu::noinline]] void ClippedRect(int16_t x, int16_t y, int16_t w, int16_t h, uint8_t c) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipToWindow(cx, cy, cw, ch)) return;
  Spot s = SpotAt(int16_t(cx), int16_t(cy));
  EachRow(
      s, ch, cw,
      [c, cw](uint8_t* dst, int32_t, int32_t rows) { FillRows(dst, rows, bytesperline, cw, c); },
      [c](int32_t) {
        return [c](uint8_t* dst, int32_t, int32_t count) { FillBytes(dst, count, c); };
      });
}

// Whether rows rows of n bytes from `offset` on, and the line after them,
// lie in one bank: the row walk moves to that line and would select the
// next bank.
bool InOneBank(int32_t offset, int32_t rows, int32_t n) {
  const int32_t step = bytesperline;
  return offset + (rows - 1) * step + n <= 0x10000 && offset + rows * step <= 0xFFFF;
}

// A rectangle in one bank, its bank selected through SetBank.
[[gnu::noinline]] void RectInOneBank(uint32_t a, int32_t w, int32_t h, uint8_t colour) {
  const uint16_t bank = uint16_t(a >> 16);
  if (bank != curbank) SetBank(bank);
  FillRows(VideoWindow() + (a & 0xFFFF), h, bytesperline, w, colour);
}

}  // namespace

// A rectangle wholly inside the clip window and in one bank, as the balls
// a frame erases nearly all are, is filled without clipping or bank
// walking; any other goes the general way. One of at most 16 columns
// whose bank the inline switch can select is filled here, without a call,
// so that nothing needs saving; the others take a call.
void Rect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour) {
  if (w > 0 && h > 0 && x >= left && y >= up && x + w - 1 <= right && y + h - 1 <= down) {
    const uint32_t a = AddressOf(x, y);
    const int32_t offset = int32_t(a & 0xFFFF);
    if (InOneBank(offset, h, w)) {
      uint8_t* const win = w <= 16 ? WindowWithoutCall(uint16_t(a >> 16)) : nullptr;
      if (win == nullptr) return RectInOneBank(a, w, h, uint8_t(colour));
      FillNarrowRows(win + offset, h, bytesperline, w, uint8_t(colour));
      return;
    }
  }
  ClippedRect(x, y, w, h, uint8_t(colour));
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

namespace {

// Any sprite: clipped, row by row through the banks.
[[gnu::noinline]] void PutClippedShapeAdd(int16_t x, int16_t y, uint8_t a, const TBitMap& bitmap) {
  const ShapeClip k = ClipShape(x, y, bitmap.b, bitmap.h);
  if (!k.visible()) return;
  const uint8_t* src = bitmap.map + k.skipy * bitmap.b + k.skipx;
  Spot s = SpotAt(k.x, k.y);
  const int32_t b = bitmap.b, w = k.w;
  EachRow(
      s, k.r, w,
      [src, a, b, w](uint8_t* dst, int32_t row, int32_t rows) {
        AddRows(dst, src + row * b, rows, bytesperline, b, w, a);
      },
      [src, a, b](int32_t row) {
        return [from = src + row * b, a](uint8_t* dst, int32_t first, int32_t count) {
          AddBytes(dst, from + first, count, a);
        };
      });
}

// A narrow sprite in one bank, its bank selected through SetBank.
[[gnu::noinline]] void PutNarrowShapeAdd(uint32_t a, uint8_t add, const TBitMap& bitmap) {
  const uint16_t bank = uint16_t(a >> 16);
  if (bank != curbank) SetBank(bank);
  narrow::AddRows(VideoWindow() + (a & 0xFFFF), bitmap.map, bitmap.b, bitmap.h, bytesperline, add);
}

}  // namespace

// A sprite of at most 16 columns and 16 pixels or more, wholly inside the
// clip window, whose rows and the chunks written for them lie in one bank,
// as nearly every ball of a frame does, is drawn without clipping or bank
// walking; any other goes the general way. When the inline switch can
// select its bank, it is drawn here without a call, so that nothing needs
// saving.
void PutShapeAdd(int16_t x, int16_t y, uint16_t add, PBitMap bitmap) {
  if (bitmap == nullptr) return;
  const int32_t w = bitmap->b, h = bitmap->h;
  if (w <= 16 && w > 0 && w * h >= narrow::least_bytes && x >= left && y >= up &&
      x + w - 1 <= right && y + h - 1 <= down) {
    const uint32_t a = AddressOf(x, y);
    const int32_t offset = int32_t(a & 0xFFFF);
    if (InOneBank(offset, h, narrow::Reach(w))) {
      uint8_t* const win = WindowWithoutCall(uint16_t(a >> 16));
      if (win == nullptr) return PutNarrowShapeAdd(a, uint8_t(add), *bitmap);
      narrow::AddRows(win + offset, bitmap->map, w, h, bytesperline, uint8_t(add));
      return;
    }
  }
  PutClippedShapeAdd(x, y, uint8_t(add), *bitmap);
}

}  // namespace fastgraf
