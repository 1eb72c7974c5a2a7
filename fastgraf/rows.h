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
    if (bank != curbank) SetBank(bank);
    win = VideoWindow();
  }
  // Moves by `delta` bytes; the neighbouring bank is selected when the
  // offset passes either end of the window.
  void Move(int32_t delta) {
    offset += delta;
    if (uint32_t(offset) > 0xFFFF) [[unlikely]] {
      bank = uint16_t(bank + (offset >> 16));
      offset &= 0xFFFF;
      Select();
    }
  }
  uint8_t& Pixel() { return win[offset]; }
};

// A rectangle cut to the clip window, in 32 bits so that no 16-bit sum
// overflows. False when nothing of it is left.
inline bool ClipToWindow(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (x < left) {
    w -= left - x;
    x = left;
  }
  if (y < up) {
    h -= up - y;
    y = up;
  }
  if (x + w - 1 > right) w = right - x + 1;
  if (y + h - 1 > down) h = down - y + 1;
  return w > 0 && h > 0;
}

// The video memory address of pixel (x, y) of the active page. x and y
// count as unsigned 16-bit numbers, the address as 32 bits.
inline uint32_t AddressOf(int16_t x, int16_t y) {
  return uint32_t(uint16_t(y)) * bytesperline + uint16_t(x) + uint32_t(firstbank) * 65536u;
}

// Pixel (x, y) of the active page, its bank selected.
inline Spot SpotAt(int16_t x, int16_t y) {
  const uint32_t a = AddressOf(x, y);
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

// `rows` rows of n bytes from the spot on, each followed by NextRow. The
// rows that lie wholly in the current bank are done in one run, `whole`
// (dst, k, count) for rows k .. k + count - 1, one line apart from dst on;
// a row that crosses into the next bank goes through DoRow with `piece`(k)
// as its piece. Banks are selected just as row by row.
template <class Whole, class Piece>
void EachRow(Spot& s, int32_t rows, int32_t n, Whole whole, Piece piece) {
  const int32_t step = bytesperline;
  for (int32_t k = 0; k < rows;) {
    if (s.offset + n <= 0x10000) {
      // Mostly all rows fit, and that needs no division to know.
      int32_t fit = rows - k;
      if (s.offset + int64_t(fit - 1) * step + n > 0x10000) {
        fit = (0x10000 - n - s.offset) / step + 1;
      }
      whole(s.win + s.offset, k, fit);
      s.offset += (fit - 1) * step;  // still inside the bank
      k += fit;
    } else {
      DoRow(s, n, piece(k));
      ++k;
    }
    NextRow(s);
  }
}

// Short runs are written as a few possibly overlapping wide stores: a
// byte that two stores cover gets the same value from both, so video
// memory ends up exactly as with the 16-bit stores of the row filling.
typedef uint8_t V16 __attribute__((vector_size(16)));
typedef uint8_t V8 __attribute__((vector_size(8)));
typedef uint8_t V4 __attribute__((vector_size(4)));

template <class V>
inline void FillChunk(uint8_t* dst, uint8_t colour) {
  V v;
  std::memset(&v, colour, sizeof v);
  std::memcpy(dst, &v, sizeof v);
}

// A solid run of count bytes.
inline void FillBytes(uint8_t* dst, int32_t count, uint8_t colour) {
  if (count >= 16) {
    if (count > 64) {
      std::memset(dst, colour, size_t(count));
      return;
    }
    for (int32_t i = 0; i + 16 < count; i += 16) FillChunk<V16>(dst + i, colour);
    FillChunk<V16>(dst + count - 16, colour);
  } else if (count >= 8) {
    FillChunk<V8>(dst, colour);
    FillChunk<V8>(dst + count - 8, colour);
  } else if (count >= 4) {
    FillChunk<V4>(dst, colour);
    FillChunk<V4>(dst + count - 4, colour);
  } else {
    for (int32_t i = 0; i < count; ++i) dst[i] = colour;
  }
}

// Sprite pixels: a non-zero source value plus `add` replaces the screen
// byte, zero leaves it. Two chunks that overlap are both read before
// either is written: a byte they share comes out the same from both, and
// no read waits on the store just made.
template <class V>
inline V AddChunk(const uint8_t* dst, const uint8_t* src, uint8_t add) {
  V p, q;
  std::memcpy(&p, src, sizeof p);
  std::memcpy(&q, dst, sizeof q);
  const V opaque = (V)(p != 0);
  return ((p + add) & opaque) | (q & ~opaque);
}

template <class V>
inline void AddChunkPair(uint8_t* dst, const uint8_t* src, int32_t count, uint8_t add) {
  const int32_t last = count - int32_t(sizeof(V));
  const V head = AddChunk<V>(dst, src, add), tail = AddChunk<V>(dst + last, src + last, add);
  std::memcpy(dst, &head, sizeof head);
  std::memcpy(dst + last, &tail, sizeof tail);
}

inline void AddBytes(uint8_t* dst, const uint8_t* src, int32_t count, uint8_t add) {
  if (count > 32) {
    int32_t i = 0;
    for (; i + 32 < count; i += 16) {
      const V16 r = AddChunk<V16>(dst + i, src + i, add);
      std::memcpy(dst + i, &r, sizeof r);
    }
    AddChunkPair<V16>(dst + i, src + i, count - i, add);
  } else if (count >= 16) {
    AddChunkPair<V16>(dst, src, count, add);
  } else if (count >= 8) {
    AddChunkPair<V8>(dst, src, count, add);
  } else if (count >= 4) {
    AddChunkPair<V4>(dst, src, count, add);
  } else {
    for (int32_t i = 0; i < count; ++i)
      if (const uint8_t p = src[i]) dst[i] = uint8_t(p + add);
  }
}

// Blocks of rows of one width, `step` bytes apart: the width picks the
// stores once for the whole block, and every row is written as two
// possibly overlapping chunks of that size (as FillBytes and AddBytes do
// for a single run).
template <class V>
inline void FillRowsOf(uint8_t* dst, int32_t rows, int32_t step, int32_t w, uint8_t colour) {
  for (int32_t r = 0; r < rows; ++r, dst += step) {
    FillChunk<V>(dst, colour);
    FillChunk<V>(dst + w - int32_t(sizeof(V)), colour);
  }
}

inline void FillRows(uint8_t* dst, int32_t rows, int32_t step, int32_t w, uint8_t colour) {
  if (w > 32) {
    for (int32_t r = 0; r < rows; ++r, dst += step) FillBytes(dst, w, colour);
  } else if (w >= 16) {
    FillRowsOf<V16>(dst, rows, step, w, colour);
  } else if (w >= 8) {
    FillRowsOf<V8>(dst, rows, step, w, colour);
  } else if (w >= 4) {
    FillRowsOf<V4>(dst, rows, step, w, colour);
  } else {
    for (int32_t r = 0; r < rows; ++r, dst += step) FillBytes(dst, w, colour);
  }
}

template <class V>
inline void AddRowsOf(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t step,
                      int32_t src_step, int32_t w, uint8_t add) {
  for (int32_t r = 0; r < rows; ++r, dst += step, src += src_step)
    AddChunkPair<V>(dst, src, w, add);
}

inline void AddRows(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t step, int32_t src_step,
                    int32_t w, uint8_t add) {
  if (w > 32) {
    for (int32_t r = 0; r < rows; ++r, dst += step, src += src_step) AddBytes(dst, src, w, add);
  } else if (w >= 16) {
    AddRowsOf<V16>(dst, src, rows, step, src_step, w, add);
  } else if (w >= 8) {
    AddRowsOf<V8>(dst, src, rows, step, src_step, w, add);
  } else if (w >= 4) {
    AddRowsOf<V4>(dst, src, rows, step, src_step, w, add);
  } else {
    for (int32_t r = 0; r < rows; ++r, dst += step, src += src_step) AddBytes(dst, src, w, add);
  }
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
