// Single pixels, bitmap copies to and from the screen, sprites with colour
// classes, single colour table entries and the polygon window.
#include "fastgraf/driver.h"
#include "fastgraf/hw/ports.h"
#include "fastgraf/rows.h"

namespace fastgraf {

int16_t pfill_x = 0, pfill_y = 0;
int16_t pfill_width = 0, pfill_height = 0;
uint32_t pfill_line[pfill_lines] = {};

void PutPixel(int16_t x, int16_t y, uint16_t colour) { SpotAt(x, y).Pixel() = uint8_t(colour); }

void PutXOR(int16_t x, int16_t y, uint16_t colour) { SpotAt(x, y).Pixel() ^= uint8_t(colour); }

uint8_t GetPixel(int16_t x, int16_t y) { return SpotAt(x, y).Pixel(); }

namespace {

// The visible rows of a bitmap at (x, y); `piece`(dst, src, k, count)
// handles count screen bytes at dst, whose source pixels start at src,
// pixel number k of the bitmap.
template <class Piece>
void EachShapeRow(int16_t x, int16_t y, PBitMap bitmap, Piece piece) {
  if (bitmap == nullptr) return;
  const ShapeClip k = ClipShape(x, y, bitmap->b, bitmap->h);
  if (!k.visible()) return;
  uint32_t first = uint32_t(k.skipy) * bitmap->b + uint32_t(k.skipx);
  Spot s = SpotAt(k.x, k.y);
  for (int32_t row = 0; row < k.r; ++row, first += bitmap->b) {
    DoRow(s, k.w, [&](uint8_t* dst, int32_t at, int32_t count) {
      piece(dst, bitmap->map + first + at, first + at, count);
    });
    NextRow(s);
  }
}

}  // namespace

void PutBitmap(int16_t x, int16_t y, PBitMap bitmap) {
  EachShapeRow(x, y, bitmap, [](uint8_t* dst, const uint8_t* src, uint32_t, int32_t count) {
    CopyBytes(dst, src, count);
  });
}

void PutShape(int16_t x, int16_t y, PBitMap bitmap) {
  EachShapeRow(x, y, bitmap, [](uint8_t* dst, const uint8_t* src, uint32_t, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      if (src[i]) dst[i] = src[i];
  });
}

// Class byte c of a pixel stands at classes[4 + k]; classes 8c to 8c + 7
// share mask bit c, and a set bit hides the pixel.
void PutSprite(int16_t x, int16_t y, uint16_t add, uint32_t mask, PBitMap bitmap,
               const uint8_t* classes) {
  if (classes == nullptr) return;
  const uint8_t a = uint8_t(add);
  EachShapeRow(x, y, bitmap, [&](uint8_t* dst, const uint8_t* src, uint32_t k, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t c = classes[4 + k + i];
      if (src[i] && !((mask >> (c / 8)) & 1)) dst[i] = uint8_t(src[i] + a);
    }
  });
}

void GetBitmap(int16_t x, int16_t y, int16_t w, int16_t h, PBitMap bitmap) {
  if (bitmap == nullptr) return;
  bitmap->b = uint16_t(w);
  bitmap->h = uint16_t(h);
  int32_t cx = x, cy = y, cw = w, ch = h;
  if (!ClipToWindow(cx, cy, cw, ch)) return;
  uint8_t* to = bitmap->map + uint32_t(cy - y) * uint32_t(w) + uint32_t(cx - x);
  Spot s = SpotAt(int16_t(cx), int16_t(cy));
  for (int32_t row = 0; row < ch; ++row, to += w) {
    DoRow(s, cw, [to](uint8_t* src, int32_t at, int32_t count) {
      for (int32_t i = 0; i < count; ++i) to[at + i] = src[i];
    });
    NextRow(s);
  }
}

void SetRGBPalette(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(dac_write_index, index);
  PortOut(dac_data, red);
  PortOut(dac_data, green);
  PortOut(dac_data, blue);
}

void GetRGBPalette(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  PortOut(dac_read_index, index);
  red = PortIn(dac_data);
  green = PortIn(dac_data);
  blue = PortIn(dac_data);
}

void GetAllPalette(TPalette& pal) {
  PortOut(dac_read_index, 0);
  for (uint8_t& v : pal) v = PortIn(dac_data);
}

void AllBlack() {
  PortOut(dac_write_index, 0);
  for (int i = 0; i < 768; ++i) PortOut(dac_data, 0);
}

void WaitForDisplay() {
  while (!(PortIn(status_port) & 0x08)) {
  }
  while (PortIn(status_port) & 0x08) {
  }
}

void set_pfill_window(int16_t x1, int16_t x2, int16_t y1, int16_t y2) {
  pfill_x = x1;
  pfill_y = y1;
  pfill_width = int16_t(x2 - x1 + 1);
  pfill_height = int16_t(y2 - y1 + 1);
  xmax = uint16_t(x2 - x1);
  ymax = uint16_t(y2 - y1);
}

// The line table has room for the tallest mode; lines beyond it get none.
void init_pfill(uint16_t width, uint16_t height) {
  pfill_x = 0;
  pfill_y = 0;
  pfill_width = int16_t(width);
  pfill_height = int16_t(height);
  xmax = uint16_t(width - 1);
  ymax = uint16_t(height - 1);
  for (uint32_t i = 0; i < pfill_lines && i < height; ++i) pfill_line[i] = i * width;
}

}  // namespace fastgraf
