// The driver's primitives in their plain form: pixel by pixel through a
// spot that selects every bank as it reaches it, each step as the driver's
// documents describe it. The fast paths are compared with these pixel for
// pixel, and for the bank they leave selected.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "fastgraf/driver.h"
#include "fastgraf/rows.h"

namespace fgtest::plain {

using fastgraf::Spot;

// A run of n bytes from the spot: split at the end of the bank, the rest
// from offset 0 of the next one; `byte`(dst, k) handles byte k of the run.
template <class Byte>
void Row(Spot& s, int32_t n, Byte byte) {
  for (int32_t k = 0; k < n; ++k) {
    if (s.offset > 0xFFFF) {
      ++s.bank;
      s.offset -= 0x10000;
      s.Select();
    }
    byte(s.Pixel(), k);
    ++s.offset;
  }
  s.offset -= n;
}

inline void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  const uint8_t c = uint8_t(colour);
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2) {
    Spot s = fastgraf::SpotAt(x1, y1 < y2 ? y1 : y2);
    for (int32_t k = std::abs(int32_t(y2) - y1); k >= 0; --k) {
      s.Pixel() = c;
      if (k > 0) s.Move(fastgraf::bytesperline);
    }
    return;
  }
  if (y1 == y2) {
    Spot s = fastgraf::SpotAt(x1, y1);
    Row(s, int32_t(x2) - x1 + 1, [c](uint8_t& p, int32_t) { p = c; });
    return;
  }
  const int32_t dx = int32_t(x2) - x1, dy = std::abs(int32_t(y1) - y2);
  const bool x_major = !(dx < dy);
  const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int32_t ystep =
      y2 > y1 ? int32_t(fastgraf::bytesperline) : -int32_t(fastgraf::bytesperline);
  const int32_t major_step = x_major ? 1 : ystep, minor_step = x_major ? ystep : 1;
  int32_t e = 2 * minor - major;
  Spot s = fastgraf::SpotAt(x1, y1);
  for (int32_t count = major + 1;;) {
    s.Pixel() = c;
    if (e >= 0) {
      s.Move(minor_step);
      e -= 2 * major;
    }
    e += 2 * minor;
    if (--count == 0) break;
    s.Move(major_step);
  }
}

inline void Rect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour) {
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!fastgraf::ClipToWindow(cx, cy, cw, ch)) return;
  const uint8_t c = uint8_t(colour);
  Spot s = fastgraf::SpotAt(int16_t(cx), int16_t(cy));
  for (int32_t row = 0; row < ch; ++row) {
    Row(s, cw, [c](uint8_t& p, int32_t) { p = c; });
    s.Move(fastgraf::bytesperline);
  }
}

inline void PutShapeAdd(int16_t x, int16_t y, uint16_t add, fastgraf::PBitMap bitmap) {
  const fastgraf::ShapeClip k = fastgraf::ClipShape(x, y, bitmap->b, bitmap->h);
  if (!k.visible()) return;
  const uint8_t a = uint8_t(add);
  Spot s = fastgraf::SpotAt(k.x, k.y);
  for (int32_t row = 0; row < k.r; ++row) {
    const uint8_t* src = bitmap->map + (k.skipy + row) * bitmap->b + k.skipx;
    Row(s, k.w, [src, a](uint8_t& p, int32_t i) {
      if (src[i] != 0) p = uint8_t(src[i] + a);
    });
    s.Move(fastgraf::bytesperline);
  }
}

}  // namespace fgtest::plain
