/*
 * Draws through the driver in 640x480 and compares the adapter's video memory byte by byte with
 * values worked out independently. The bitmap cases run for every placement: a known background
 * goes onto page 1, the clip window is narrowed, one call is made, and the whole screen or the
 * returned bitmap is checked. The clip window and the active page are driver globals, so each case
 * must set them before it draws. The last case follows the polygon-fill window through window and
 * mode changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace {

using fgtest::DriverPc;
using fgtest::PagePixel;
using pc::testing::headless;

class Primitives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
  }
  // Declared before the PC so that the variable is already cleared when the machine is constructed
  // and started.
  fgtest::VesaEnv no_vesa{nullptr};
  DriverPc m{headless(pc::Adapter::trident8900)};
};

// Pixels on both sides of bank boundaries of pages 0 and 1.
TEST_F(Primitives, PixelsAnywhereOnThePage) {
  // At 640 bytes a line, (255, 102) is byte 102 * 640 + 255 = 65535, the last of its bank, and
  // (256, 102) is the first of the next. (511, 204) and (512, 204) straddle 131072 in the same
  // way.
  const struct {
    int16_t x, y;
  } spots[] = {{0, 0}, {255, 102}, {256, 102}, {639, 479}, {511, 204}, {512, 204}, {100, 300}};
  for (uint8_t page : {0, 1}) {
    fastgraf::SetActivePage(page);
    fastgraf::SetClip(0, 0, 0, 0);  // not honoured by pixel access
    for (const auto& s : spots) {
      SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
      // Only the low 8 bits of a colour reach memory, so 0x1A5 reads back as 0xA5; the XOR with
      // 0x0F then gives 0xAA.
      fastgraf::PutPixel(s.x, s.y, 0x1A5);
      EXPECT_EQ(PagePixel(page, s.x, s.y), 0xA5);
      EXPECT_EQ(fastgraf::GetPixel(s.x, s.y), 0xA5);
      fastgraf::PutXOR(s.x, s.y, 0x0F);
      EXPECT_EQ(PagePixel(page, s.x, s.y), 0xAA);
      EXPECT_EQ(fastgraf::GetPixel(s.x, s.y), 0xAA);
    }
  }
}

fastgraf::PBitMap Pattern(uint16_t b, uint16_t h) {
  fastgraf::PBitMap bm = fastgraf::AllocateBitmap(b, h);
  // Zero, the transparent value, falls only on every fifth pixel; the others get 2 to 250. A width
  // of 23 is no multiple of 5, so the holes shift from row to row.
  for (uint32_t i = 0; i < uint32_t(b) * h; ++i) bm->map[i] = uint8_t(i % 5 == 0 ? 0 : 1 + i % 250);
  return bm;
}

// Each screen pixel as the bitmap at (x, y) under the clip window gives
// it, over a background of colour 3; `draw` says what a source pixel p
// (its number k) becomes, or -1 for the background.
template <class Draw>
void ExpectPlaced(int16_t x, int16_t y, fastgraf::PBitMap bm, Draw draw) {
  // The whole screen is scanned, so stray pixels outside the bitmap or the clip window fail too.
  for (int sy = 0; sy < 480; ++sy) {
    for (int sx = 0; sx < 640; ++sx) {
      int want = -1;
      const int bx = sx - x, by = sy - y;
      if (sx >= fastgraf::left && sx <= fastgraf::right && sy >= fastgraf::up &&
          sy <= fastgraf::down && bx >= 0 && bx < bm->b && by >= 0 && by < bm->h) {
        const uint32_t k = uint32_t(by) * bm->b + uint32_t(bx);
        want = draw(bm->map[k], k);
      }
      // A mismatch ends only this helper, so the caller still frees its bitmap.
      ASSERT_EQ(PagePixel(1, sx, sy), want < 0 ? 3 : want) << sx << "," << sy;
    }
  }
}

struct Placement {
  int16_t x, y;
  int16_t cl, cu, cr, cd;  // clip window
};
// For the 23 x 9 bitmap: (245, 99) and (500, 200) cross a bank edge, (-5, -7) leaves 18 columns
// and 2 rows, (200, 200) is clipped away entirely, and the last shows the single pixel k = 24.
const Placement placements[] = {
    {40, 50, 0, 0, 639, 479},   {245, 99, 0, 0, 639, 479},   {-5, -7, 0, 0, 639, 479},
    {620, 470, 0, 0, 639, 479}, {30, 40, 35, 45, 50, 52},    {200, 200, 0, 0, 100, 100},
    {500, 200, 0, 0, 639, 479}, {100, 95, 101, 96, 101, 96},
};

class Bitmaps : public Primitives, public ::testing::WithParamInterface<Placement> {
 protected:
  void Prepare() {
    const Placement& p = GetParam();
    fastgraf::SetActivePage(1);
    fastgraf::SetClip(0, 0, 639, 479);
    // Filled while the clip window is still the full screen; after the narrowing, the background
    // outside it would not be painted.
    fastgraf::Rect(0, 0, 640, 480, 3);
    fastgraf::SetClip(p.cl, p.cu, p.cr, p.cd);
  }
};

TEST_P(Bitmaps, PutBitmapCopiesEveryPixel) {
  Prepare();
  fastgraf::PBitMap bm = Pattern(23, 9);
  fastgraf::PutBitmap(GetParam().x, GetParam().y, bm);
  ExpectPlaced(GetParam().x, GetParam().y, bm, [](uint8_t p, uint32_t) { return int(p); });
  fastgraf::FreeBitmap(bm);
}

TEST_P(Bitmaps, PutShapeKeepsTransparentPixels) {
  Prepare();
  fastgraf::PBitMap bm = Pattern(23, 9);
  fastgraf::PutShape(GetParam().x, GetParam().y, bm);
  ExpectPlaced(GetParam().x, GetParam().y, bm, [](uint8_t p, uint32_t) { return p ? int(p) : -1; });
  fastgraf::FreeBitmap(bm);
}

TEST_P(Bitmaps, PutSpriteHidesMaskedClasses) {
  Prepare();
  fastgraf::PBitMap bm = Pattern(23, 9);
  // The classes as a second bitmap record: class byte of pixel k at 4 + k.
  fastgraf::PBitMap classes = fastgraf::AllocateBitmap(23, 9);
  // 7 shares no factor with 256, so the 207 pixels all get different classes.
  for (uint32_t k = 0; k < 23 * 9; ++k) classes->map[k] = uint8_t(k * 7 % 256);
  // Bit n hides classes 8n to 8n + 7. Pixel 3 has class 21, which falls under bit 2, so it stays
  // background.
  const uint32_t mask = 0x80000005;  // classes 0-7, 16-23, 248-255
  const uint8_t* class_bytes = reinterpret_cast<const uint8_t*>(classes);
  fastgraf::PutSprite(GetParam().x, GetParam().y, 0x150, mask, bm, class_bytes);
  ExpectPlaced(GetParam().x, GetParam().y, bm, [&](uint8_t p, uint32_t k) {
    const uint8_t c = uint8_t(k * 7 % 256);
    const bool hidden = c < 8 || (c >= 16 && c < 24) || c >= 248;
    // The added colour counts modulo 256: pixel 206 holds 207, and 207 + 0x50 = 287 is stored as
    // 31.
    return p && !hidden ? int(uint8_t(p + 0x50)) : -1;
  });
  fastgraf::FreeBitmap(classes);
  fastgraf::FreeBitmap(bm);
}

TEST_P(Bitmaps, GetBitmapReadsTheVisiblePart) {
  const Placement& p = GetParam();
  fastgraf::SetActivePage(1);
  fastgraf::SetClip(0, 0, 639, 479);
  for (int16_t y = 0; y < 480; ++y) fastgraf::Line(0, y, 639, y, uint16_t(y * 3 + 1));
  for (int16_t x = 0; x < 640; x += 7) fastgraf::Line(x, 0, x, 479, uint16_t(x));
  fastgraf::SetClip(p.cl, p.cu, p.cr, p.cd);
  const int16_t w = 23, h = 9;
  fastgraf::PBitMap bm = fastgraf::AllocateBitmap(w, h);
  std::memset(bm->map, 0xEE, w * h);
  // The size is wiped so that the checks below prove GetBitmap writes it, even when nothing is
  // visible; the 0xEE bytes show which pixels it left alone.
  bm->b = bm->h = 0;
  fastgraf::GetBitmap(p.x, p.y, w, h, bm);
  EXPECT_EQ(bm->b, w);
  EXPECT_EQ(bm->h, h);
  for (int by = 0; by < h; ++by) {
    for (int bx = 0; bx < w; ++bx) {
      const int sx = p.x + bx, sy = p.y + by;
      const bool inside = sx >= p.cl && sx <= p.cr && sy >= p.cu && sy <= p.cd;
      const uint8_t want = inside ? PagePixel(1, sx, sy) : 0xEE;
      ASSERT_EQ(bm->map[by * w + bx], want) << bx << "," << by;
    }
  }
  fastgraf::FreeBitmap(bm);
}

INSTANTIATE_TEST_SUITE_P(Placements, Bitmaps, ::testing::ValuesIn(placements));

TEST_F(Primitives, PolygonWindow) {
  EXPECT_EQ(fastgraf::pfill_x, 0);
  EXPECT_EQ(fastgraf::pfill_y, 0);
  EXPECT_EQ(fastgraf::pfill_width, 640);
  EXPECT_EQ(fastgraf::pfill_height, 480);
  for (uint32_t i = 0; i < 480; ++i) ASSERT_EQ(fastgraf::pfill_line[i], i * 640) << i;
  // The arguments go x first, x last, y first, y last, all inclusive: 10 to 109 is 100 wide.
  // GetMaxX and GetMaxY then count from the window's corner.
  fastgraf::set_pfill_window(10, 109, 20, 69);
  EXPECT_EQ(fastgraf::pfill_x, 10);
  EXPECT_EQ(fastgraf::pfill_y, 20);
  EXPECT_EQ(fastgraf::pfill_width, 100);
  EXPECT_EQ(fastgraf::pfill_height, 50);
  EXPECT_EQ(fastgraf::GetMaxX(), 99);
  EXPECT_EQ(fastgraf::GetMaxY(), 49);
  ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g1024x768));
  EXPECT_EQ(fastgraf::GetMaxX(), 1023);
  EXPECT_EQ(fastgraf::GetMaxY(), 767);
  EXPECT_EQ(fastgraf::pfill_width, 1024);
  EXPECT_EQ(fastgraf::pfill_line[767], 767u * 1024);
  // A window taller than the table fills what the table holds.
  fastgraf::init_pfill(10, 2000);
  // Row 767 of a window 10 wide starts at 767 * 10, while GetMaxY still reports the full height
  // asked for.
  EXPECT_EQ(fastgraf::pfill_line[767], 7670u);
  EXPECT_EQ(fastgraf::GetMaxY(), 1999);
}

}  // namespace
