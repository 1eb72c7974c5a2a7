// Walking through video memory bank by bank: a place in the window of a
// bank, moved by bytes or lines, and rows written in one or two pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include "fastgraf/driver.h"
#include "fastgraf/hw/window.h"

namespace fastgraf {

struct Spot {
  uint16_t bank;
  int32_t offset;  // in the window of `bank`
  uint8_t* win;

  void Select() {
    SetBank(bank);
    win = VideoWindow();
  }
  // Moves by `delta` bytes; the neighbouring bank is selected when the
  // offset passes either end of the window.
  void Move(int32_t delta) {
    offset += delta;
    if (offset > 0xFFFF || offset < 0) {
      bank = uint16_t(bank + (offset >> 16));
      offset &= 0xFFFF;
      Select();
    }
  }
  uint8_t& Pixel() { return win[offset]; }
};

// Pixel (x, y) of the active page, its bank selected. x and y count as
// unsigned 16-bit numbers, the address as 32 bits.
inline Spot SpotAt(int16_t x, int16_t y) {
  const uint32_t a =
      uint32_t(uint16_t(y)) * bytesperline + uint16_t(x) + uint32_t(firstbank) * 65536u;
  Spot s{uint16_t(a >> 16), int32_t(a & 0xFFFF), nullptr};
  s.Select();
  return s;
}

// One row of n bytes from the spot on. `piece`(dst, first, count) handles
// the bytes first .. first + count - 1 of the row, which lie at dst. A row
// that passes the end of the bank is finished in the next one; the spot
// then counts from that bank (its offset below 0).
template <class Piece>
void DoRow(Spot& s, int32_t n, Piece piece) {
  if (s.offset + n <= 0x10000) {
    piece(s.win + s.offset, 0, n);
    return;
  }
  const int32_t head = 0x10000 - s.offset;
  piece(s.win + s.offset, 0, head);
  ++s.bank;
  s.Select();
  piece(s.win, head, n - head);
  s.offset -= 0x10000;
}

// After a row: on to the same column of the next line.
inline void NextRow(Spot& s) { s.Move(bytesperline); }

// A solid run as 16-bit stores: a single byte first at an odd address and
// a single byte last when one remains.
inline void FillBytes(uint8_t* dst, int32_t count, uint8_t colour) {
  if (count <= 0) return;
  if (reinterpret_cast<uintptr_t>(dst) & 1) {
    *dst++ = colour;
    --count;
  }
  const uint16_t word = uint16_t(colour * 0x0101);
  for (; count >= 2; count -= 2, dst += 2) std::memcpy(dst, &word, 2);
  if (count) *dst = colour;
}

// Copies a run of pixels the same way (PutBitmap).
inline void CopyBytes(uint8_t* dst, const uint8_t* src, int32_t count) {
  if (count <= 0) return;
  if (reinterpret_cast<uintptr_t>(dst) & 1) {
    *dst++ = *src++;
    --count;
  }
  for (; count >= 2; count -= 2, dst += 2, src += 2) std::memcpy(dst, src, 2);
  if (count) *dst = *src;
}

// The visible part of a bitmap placed at (x, y) under the clip window.
struct ShapeClip {
  int16_t x, y;  // first screen pixel drawn
  int32_t skipx, skipy;
  int32_t w, r;  // visible columns and rows; nothing when either <= 0
  bool visible() const { return w > 0 && r > 0; }
};
ShapeClip ClipShape(int16_t x, int16_t y, uint16_t b, uint16_t h);

}  // namespace fastgraf
