// Walking through video memory bank by bank: a place in the window of a
// bank, moved by bytes or lines, and rows written in one or two pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include "fastgraf/driver.h"
#include "fastgraf/hw/window.h"

namespace fastgraf {

// The Tseng chips' bank switch, the usual adapter's, done inline as SetBank
// does it: one write of the segment select port, which the adapter takes
// without a call. False, and nothing done, on any other adapter: SetBank
// then.
inline bool SwitchTsengBank(uint16_t bank) {
  uint8_t value;
  if (bankkind == chipset_et4000) value = uint8_t(bank * 17);
  else if (bankkind == chipset_et3000) value = uint8_t(bank * 9 + 0x40);
  else return false;
  if (pc::vga::own_bank.port != 0x3CD) return false;
  curbank = bank;
  pc::vga::write_own_bank_port(value);
  return true;
}

// The window with `bank` selected, when that takes no call: the bank is
// selected or the inline switch selects it, and all of the window lies in
// video memory. Null otherwise: SetBank and VideoWindow then.
inline uint8_t* WindowWithoutCall(uint16_t bank) {
  if (bank != curbank && !SwitchTsengBank(bank)) return nullptr;
  if (pc::vga::the_window.part_absent) return nullptr;
  return pc::vga::the_window.ptr;
}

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

// Every lane `colour`, built in registers.
template <class V>
inline V Splat(uint8_t colour) {
  return V{} + colour;
}

template <class V>
inline void FillChunk(uint8_t* dst, uint8_t colour) {
  const V v = Splat<V>(colour);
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
  const V v = Splat<V>(colour);
  for (int32_t r = 0; r < rows; ++r, dst += step) {
    std::memcpy(dst, &v, sizeof v);
    std::memcpy(dst + w - int32_t(sizeof(V)), &v, sizeof v);
  }
}

// Rows of at most 16 bytes, the stores inline.
[[gnu::always_inline]] inline void FillNarrowRows(uint8_t* dst, int32_t rows, int32_t step,
                                                  int32_t w, uint8_t colour) {
  if (w >= 8) {
    if (w >= 16) FillRowsOf<V16>(dst, rows, step, w, colour);
    else FillRowsOf<V8>(dst, rows, step, w, colour);
  } else if (w >= 4) {
    FillRowsOf<V4>(dst, rows, step, w, colour);
  } else {
    for (int32_t r = 0; r < rows; ++r, dst += step) FillBytes(dst, w, colour);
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

// Narrow sprites, whole rows in one chunk: a sprite of at most 8 columns
// takes two rows to a 16-byte chunk, one of 9 to 16 columns one row. The
// chunk's lanes past the width are masked off like zero pixels, so the
// screen bytes they cover are read and written back unchanged; the caller
// makes sure those bytes lie in the window. No read passes the end of the
// bitmap: the last rows, whose 8 bytes from the row's start would, are read
// as the 8 bytes that end where the row ends, shifted into place. That
// needs a bitmap of at least 16 bytes; `map` is the whole bitmap, w
// columns by h rows, 1 <= w <= 16.
namespace narrow {

constexpr int32_t least_bytes = 16;

// The rows at the end of a bitmap w wide that 8 bytes from the row's start
// would read past: ceil(8 / w) - 1.
inline constexpr uint8_t tail[9] = {0, 7, 3, 2, 1, 1, 1, 1, 0};

typedef uint64_t U2 __attribute__((vector_size(16)));

// Built in registers: through memory, two 8-byte stores read back as one
// 16-byte load would wait for the stores to retire.
inline V16 Join(uint64_t low, uint64_t high) {
  const U2 v = {low, high};
  return (V16)v;
}

inline uint64_t Load(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void Store(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// All lanes below `count` on, for count 1 to 8.
inline uint64_t Lanes(int32_t count) { return ~uint64_t(0) >> (8 * (8 - count)); }

inline V16 Blend(V16 p, V16 q, V16 keep, V16 add) {
  const V16 opaque = keep & ~(V16)(p == 0);
  return (((p + add) ^ q) & opaque) ^ q;
}

// One row of count (1 to 8) bytes at dst from `row`; `end_read`: the row is
// read from its end.
// One row of count (1 to 8) bytes at dst, read as the 8 bytes p.
inline void AddRow8(uint8_t* dst, uint64_t p, V16 keep, V16 add) {
  Store(dst, ((U2)Blend(Join(p, 0), Join(Load(dst), 0), keep, add))[0]);
}

// The loops count by the bitmap pointer.
inline void AddRows8(uint8_t* dst, const uint8_t* map, int32_t w, int32_t h, int32_t step,
                     uint8_t add_value) {
  V16 add;
  std::memset(&add, add_value, sizeof add);
  const V16 keep = Join(Lanes(w), Lanes(w));
  const uint8_t* const direct_end = map + (h - tail[w]) * w;  // rows read from their start
  const uint8_t* const end = map + h * w;
  for (; map + w < direct_end; map += 2 * w, dst += 2 * step) {
    const V16 v =
        Blend(Join(Load(map), Load(map + w)), Join(Load(dst), Load(dst + step)), keep, add);
    Store(dst, ((U2)v)[0]);
    Store(dst + step, ((U2)v)[1]);
  }
  if (map < direct_end) {
    AddRow8(dst, Load(map), keep, add);
    map += w, dst += step;
  }
  const int shift = 8 * (8 - w);
  for (; map < end; map += w, dst += step) AddRow8(dst, Load(map + w - 8) >> shift, keep, add);
}

inline void AddRows16(uint8_t* dst, const uint8_t* map, int32_t w, int32_t h, int32_t step,
                      uint8_t add_value) {
  V16 add;
  std::memset(&add, add_value, sizeof add);
  const V16 keep = Join(~uint64_t(0), Lanes(w - 8));
  // A row but the last is read as 16 bytes from its start, into the next
  // row (w >= 9); the last row's second half, w - 8 bytes, from its end.
  int32_t r = 0;
  for (; r + 1 < h; ++r, map += w, dst += step) {
    V16 p, q;
    std::memcpy(&p, map, 16);
    std::memcpy(&q, dst, 16);
    const V16 v = Blend(p, q, keep, add);
    std::memcpy(dst, &v, 16);
  }
  V16 q;
  std::memcpy(&q, dst, 16);
  const V16 v = Blend(Join(Load(map), Load(map + w - 8) >> (8 * (16 - w))), q, keep, add);
  std::memcpy(dst, &v, 16);
}

// The bytes a row of w columns covers in video memory: its chunk's size.
inline int32_t Reach(int32_t w) { return w <= 8 ? 8 : 16; }

[[gnu::always_inline]] inline void AddRows(uint8_t* dst, const uint8_t* map, int32_t w, int32_t h,
                                           int32_t step, uint8_t add) {
  if (w <= 8) AddRows8(dst, map, w, h, step, add);
  else AddRows16(dst, map, w, h, step, add);
}

}  // namespace narrow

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
