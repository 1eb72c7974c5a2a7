/*
 * Checks the drawing primitives by their effect on simulated video memory: lines, rectangles,
 * sprites, screen clearing, clip window, retrace waits and display start. The Surface tests draw
 * in one fixed mode and compare the pixels read back with sets or colours worked out independently
 * of the driver. The SameDrawing tests repeat drawings or page changes on a series of adapters and
 * expect the same result from them. Many coordinates are chosen so that a shape crosses a 64 KB
 * bank boundary, where the driver has to switch banks in mid-drawing. The active page, clip window
 * and selected bank persist between calls, so the order of the set-up calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "pc/vga/retrace.h"

namespace {

using fgtest::DriverPc;
using fgtest::PagePixel;
using fgtest::Vram;
using pc::Adapter;
using pc::testing::headless;
using Points = std::set<std::pair<int, int>>;

// Gives each test a fresh PC with an ET4000 in 640 x 480, where a row is 640 bytes and a page 5
// banks. After a failed ASSERT in SetUp, gtest does not run the test body, so tests can rely on
// the mode being set.
class Surface : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
  }
  // Declared before m so that it is in place when the PC is built and outlasts it.
  fgtest::VesaEnv no_vesa{nullptr};
  DriverPc m{headless(Adapter::et4000)};
};

// Every pixel of a 640 x 480 page that is not 0.
Points SetPixels(unsigned page) {
  Points p;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (PagePixel(page, x, y)) p.insert({x, y});
  return p;
}

// The pixels of a straight line, each one the nearest to the exact line
// along the longer axis (halves rounded towards the end point).
Points IdealLine(int x1, int y1, int x2, int y2) {
  // Ordering by x gives a line and its reverse the same pixels, and fixes the end that halves are
  // rounded towards: the right one.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 > y1 ? 1 : -1;
  Points p;
  // A single point must be caught here, as the next branch would divide by 2 * dx = 0.
  if (dx == 0 && dy == 0) {
    p.insert({x1, y1});
  } else if (dx >= dy) {
    // Adding dx before dividing by 2 * dx rounds to the nearest row in whole numbers. For
    // (0,0)-(4,2) the steps 1 to 4 give 8 / 8 = 1, 12 / 8 = 1, 16 / 8 = 2 and 20 / 8 = 2.
    for (int i = 0; i <= dx; ++i) p.insert({x1 + i, y1 + sy * ((2 * i * dy + dx) / (2 * dx))});
  } else {
    // dy is above 0 here. A vertical line needs no case of its own: dy / (2 * dy) is 0, so x stays
    // at x1.
    for (int i = 0; i <= dy; ++i) p.insert({x1 + (2 * i * dx + dy) / (2 * dy), y1 + sy * i});
  }
  return p;
}

TEST_F(Surface, RowCrossingABankBoundary) {
  // Row 102 of page 0 starts at 65 280: x 0-255 in bank 0, 256-639 in bank 1.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    fastgraf::ClearScreen();
    // A new colour for each pass, so that pixels left from the pass before could not satisfy the
    // check.
    const uint8_t c = uint8_t(0x31 + kind);
    if (kind == 0) fastgraf::Line(0, 102, 639, 102, c);
    if (kind == 1) fastgraf::Rect(0, 102, 640, 1, c);
    if (kind == 2) fastgraf::Line(639, 102, 0, 102, c);
    for (uint32_t a = 65280; a < 65920; ++a) ASSERT_EQ(Vram(a), c) << a;
    EXPECT_EQ(Vram(65279), 0);
    EXPECT_EQ(Vram(65920), 0);
    EXPECT_EQ(SetPixels(0).size(), 640u);
    // Bank 1 is left selected even for the line given from right to left, so that one too is
    // written with the addresses rising.
    EXPECT_EQ(fastgraf::curbank, 1);
  }
}

TEST_F(Surface, LinesAsTheirPixelsAcrossBanks) {
  // Several lines come back with their ends swapped and must give the same pixels. Column 100 from
  // row 50 to row 300 crosses two bank boundaries, after rows 102 and 204.
  const struct {
    int16_t x1, y1, x2, y2;
  } lines[] = {
      {10, 10, 10, 10},    {0, 0, 5, 0},     {5, 0, 0, 0},       {0, 0, 4, 2},
      {0, 0, 7, 7},        {7, 0, 0, 7},     {0, 120, 300, 80},  {300, 80, 0, 120},
      {5, 60, 40, 200},    {40, 200, 5, 60}, {600, 150, 20, 90}, {100, 50, 100, 300},
      {100, 300, 100, 50}, {639, 0, 0, 479}, {0, 101, 639, 104}, {320, 479, 321, 0},
  };
  for (unsigned page : {0u, 1u}) {
    for (const auto& l : lines) {
      SCOPED_TRACE(std::to_string(l.x1) + "," + std::to_string(l.y1) + " - " +
                   std::to_string(l.x2) + "," + std::to_string(l.y2) + " page " +
                   std::to_string(page));
      // The page is chosen first because ClearScreen and Line work on the active page.
      fastgraf::SetActivePage(uint8_t(page));
      fastgraf::ClearScreen();
      fastgraf::Line(l.x1, l.y1, l.x2, l.y2, 0x107);  // low 8 bits: 7
      const Points expected = IdealLine(l.x1, l.y1, l.x2, l.y2);
      // Positions are compared first and colours after, since SetPixels tells no more than that a
      // pixel is not 0.
      EXPECT_EQ(SetPixels(page), expected);
      for (const auto& [x, y] : expected) ASSERT_EQ(PagePixel(page, x, y), 7);
    }
  }
}

// Literal answers, so that an error shared by Line and IdealLine would still show. In the first
// line the exact row at x = 1 is 0.5, and the half goes to row 1, towards the end point.
TEST_F(Surface, LineExamples) {
  fastgraf::Line(0, 0, 4, 2, 9);
  EXPECT_EQ(SetPixels(0), (Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  fastgraf::ClearScreen();
  fastgraf::Line(10, 10, 10, 10, 9);
  EXPECT_EQ(SetPixels(0), (Points{{10, 10}}));
  fastgraf::ClearScreen();
  fastgraf::Line(2, 5, 6, 1, 9);
  EXPECT_EQ(SetPixels(0), (Points{{2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}}));
}

// One rectangle, and the columns and rows, ends included, that remain of it inside the window
// 10-100 by 20-90.
struct RectCase {
  int16_t x, y, w, h;
  int x0, x1, y0, y1;  // expected columns and rows; x0 > x1: nothing
};

TEST_F(Surface, RectClippedToTheClipWindow) {
  // A rectangle covers x to x + w - 1, and the window's edges belong to the window: 50 + 60 - 1 =
  // 109 is cut to 100. A width or height of zero or less draws nothing.
  const RectCase cases[] = {
      {50, 30, 50, 10, 50, 99, 30, 39},   // x + w = right: exactly w columns
      {50, 30, 60, 10, 50, 100, 30, 39},  // past right: ends at right
      {0, 0, 20, 30, 10, 19, 20, 29},     // left and top cut
      {95, 85, 20, 20, 95, 100, 85, 90},  // right and bottom cut
      {-100, -100, 32767, 32767, 10, 100, 20, 90},
      {10, 20, 1, 1, 10, 10, 20, 20},
      {101, 30, 5, 5, 1, 0, 0, 0},  // right of the window
      {0, 0, 10, 20, 1, 0, 0, 0},   // ends just before left and up
      {50, 91, 5, 5, 1, 0, 0, 0},   // below
      {50, 30, 0, 10, 1, 0, 0, 0},
      {50, 30, -5, 10, 1, 0, 0, 0},
      {50, 30, 5, -1, 1, 0, 0, 0},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    fastgraf::ClearScreen();
    fastgraf::SetClip(100, 90, 10, 20);  // corners in either order
    fastgraf::Rect(c.x, c.y, c.w, c.h, 0x2C);
    Points expected;
    // The comparison of x0 with x1 stands in the row loop, so the cases marked 1, 0 expect an
    // empty set.
    for (int y = c.y0; y <= c.y1 && c.x0 <= c.x1; ++y)
      for (int x = c.x0; x <= c.x1; ++x) expected.insert({x, y});
    EXPECT_EQ(SetPixels(0), expected);
  }
}

// A small sprite: a ring of colours 1-8 with a transparent centre and corner.
fastgraf::PBitMap MakeSprite(uint16_t b, uint16_t h) {
  // The caller owns the bitmap and gives it back with FreeBitmap. Bytes are 100 to 106 by their
  // index modulo 7, with 0 at indexes 4, 13, 22 and so on; in a sprite 9 wide that makes column 4
  // transparent.
  fastgraf::PBitMap s = fastgraf::AllocateBitmap(b, h);
  for (uint32_t i = 0; i < uint32_t(b) * h; ++i) s->map[i] = uint8_t(i % 9 == 4 ? 0 : 100 + i % 7);
  s->map[0] = 0;
  return s;
}

TEST_F(Surface, PutShapeAddClipsAddsAndKeepsTransparentPixels) {
  const struct {
    int16_t x, y;
    uint16_t b, h;
  } cases[] = {{30, 30, 9, 7},  {5, 15, 9, 7},  {96, 86, 9, 7},    {2, 2, 9, 7},
               {101, 30, 9, 7}, {-9, 25, 9, 7}, {250, 100, 20, 6}, {20, 18, 81, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // The window of the case before is still set and would cut the background fill.
    fastgraf::SetClip(0, 0, 639, 479);
    // A background other than 0 tells a transparent pixel from one painted black. The sprite
    // cannot produce 9 either: 100 to 106 plus 200 wraps to 44 to 50.
    fastgraf::Rect(0, 0, 640, 480, 9);
    fastgraf::SetClip(10, 20, 100, 90);
    // The sprite at 250,100 lies outside the small window and needs the full one. Row 102 reaches
    // byte 65 536 at x = 256, among its columns 250 to 269, so it is drawn across a bank boundary.
    if (c.x >= 200) fastgraf::SetClip(0, 0, 639, 479);
    fastgraf::PBitMap s = MakeSprite(c.b, c.h);
    fastgraf::PutShapeAdd(c.x, c.y, 200, s);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The expected colour is decided pixel by pixel from window and sprite, without computing
        // a clipped rectangle that could be wrong in the same way as the driver's.
        uint8_t want = 9;
        const int sx = x - c.x, sy = y - c.y;
        if (x >= fastgraf::left && x <= fastgraf::right && y >= fastgraf::up &&
            y <= fastgraf::down && sx >= 0 && sx < c.b && sy >= 0 && sy < c.h) {
          const uint8_t p = s->map[sy * c.b + sx];
          if (p) want = uint8_t(p + 200);
        }
        ASSERT_EQ(PagePixel(0, x, y), want) << x << "," << y;
      }
    }
    fastgraf::FreeBitmap(s);
  }
}

TEST_F(Surface, ShapeOffsetWrapsAt256) {
  fastgraf::PBitMap s = fastgraf::AllocateBitmap(2, 1);
  s->map[0] = 100;
  // 100 + 200 = 300 keeps its low byte, 44. Transparency is decided before the addition: the 0
  // byte leaves the 5 in place although 0 + 200 would be visible.
  s->map[1] = 0;
  fastgraf::Rect(0, 0, 4, 1, 5);
  fastgraf::PutShapeAdd(0, 0, 200, s);
  EXPECT_EQ(PagePixel(0, 0, 0), 44);
  EXPECT_EQ(PagePixel(0, 1, 0), 5);
  fastgraf::PutShapeAdd(0, 0, 0, nullptr);  // nothing to draw
  fastgraf::FreeBitmap(s);
}

TEST_F(Surface, ClearScreenClearsOnlyTheActivePagesBanks) {
  fastgraf::SetClip(0, 0, 639, 511);  // 512 lines: the whole 5 banks of a page
  for (uint8_t page = 0; page < 3; ++page) {
    fastgraf::SetActivePage(page);
    fastgraf::Rect(0, 0, 640, 512, 7);
  }
  fastgraf::SetActivePage(1);
  EXPECT_EQ(fastgraf::firstbank, 5);
  fastgraf::ClearScreen();
  // Reading all 15 banks, not page 1 alone, catches a clear that starts a bank too early or runs
  // on into page 2.
  for (uint32_t a = 0; a < 15 * 65536; ++a) {
    const bool page1 = a >= 5 * 65536 && a < 10 * 65536;
    ASSERT_EQ(Vram(a), page1 ? 0 : 7) << a;
  }
}

TEST_F(Surface, SetClipOrdersTheCorners) {
  // Each axis is sorted by itself, and corners off the screen are stored as given, not cut to it.
  fastgraf::SetClip(30, -4, -7, 12);
  EXPECT_EQ(fastgraf::left, -7);
  EXPECT_EQ(fastgraf::right, 30);
  EXPECT_EQ(fastgraf::up, -4);
  EXPECT_EQ(fastgraf::down, 12);
}

TEST_F(Surface, RetraceWaitsEndAtTheRetraceEdges) {
  fastgraf::WaitForRetrace();
  const uint64_t first = pc::now_us();
  EXPECT_TRUE(pc::vga::in_retrace(first));
  // Already in a retrace: the next one is a frame later.
  fastgraf::WaitForRetrace();
  const uint64_t second = pc::now_us();
  EXPECT_TRUE(pc::vga::in_retrace(second));
  // A wait that returned at once inside the running retrace would give the same frame number.
  EXPECT_EQ(pc::vga::frame_at_us(second), pc::vga::frame_at_us(first) + 1);
  // Ends at the end of a retrace: the first instant without bit 3.
  fastgraf::WaitForDisplay();
  const uint64_t now = pc::now_us();
  EXPECT_FALSE(pc::vga::in_retrace(now));
  // One microsecond earlier the retrace was still on, so the wait ended right at the edge and not
  // later in the display period.
  EXPECT_TRUE(pc::vga::in_retrace(now - 1));
}

// Arguments far outside the screen, and a clip window larger than it, reach
// only the 64 KB window of some bank: video memory holds nothing but the
// colours drawn.
TEST_F(Surface, ExtremeArgumentsOnlyWriteThroughTheWindow) {
  // With the window as wide as 16 bits allow, clipping does not remove coordinates far off the
  // screen, and they go on to the address arithmetic.
  fastgraf::SetClip(-32768, -32768, 32767, 32767);
  fastgraf::Rect(-32768, -32768, 32767, 3, 0x11);
  fastgraf::Rect(0, 0, 32767, 4, 0x11);
  fastgraf::Rect(32000, 32000, 32767, 32767, 0x11);
  fastgraf::Line(-32768, -32768, 32767, 32767, 0x22);
  fastgraf::Line(32767, -32768, -32768, 32767, 0x22);
  fastgraf::Line(-5, 0, -5, 32767, 0x22);
  fastgraf::Line(-32768, 5, 32767, 5, 0x22);
  fastgraf::PBitMap s = fastgraf::AllocateBitmap(255, 250);
  // No byte is 0, so no pixel of the shape is transparent; 3 + 30h = 33h is the colour to look for
  // below.
  std::memset(s->map, 0x03, 255 * 250);
  fastgraf::PutShapeAdd(-100, 32700, 0x30, s);
  fastgraf::PutShapeAdd(32700, -100, 0x30, s);
  fastgraf::FreeBitmap(s);
  size_t drawn = 0;
  for (uint32_t a = 0; a < pc::vga::video_memory_size(); ++a) {
    const uint8_t v = pc::vga::video_memory()[a];
    ASSERT_TRUE(v == 0 || v == 0x11 || v == 0x22 || v == 0x33) << a << ": " << int(v);
    drawn += v != 0;
  }
  // Keeps the loop above from passing on memory that nothing was written to.
  EXPECT_GT(drawn, 0u);
}

TEST(SurfaceBeforeAMode, DisplayStartWithoutALineLength) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::vesa));
  ASSERT_TRUE(m.Start());
  // No VESA mode has told its line length yet: nothing to set, no fault.
  fastgraf::SetVStart(327680);
  EXPECT_EQ(pc::vga::display_start(), 0u);
  fastgraf::ClearScreen();  // no page yet: nothing to clear
  EXPECT_EQ(fastgraf::curbank, fastgraf::no_bank);
}

// Copies the page, since the reference has to outlive the PC it was drawn on. The page must lie
// wholly inside video memory: page 1 of 8 banks ends at exactly 1024 KB.
std::vector<uint8_t> Page(unsigned page, unsigned banks) {
  const uint8_t* mem = pc::vga::video_memory();
  return std::vector<uint8_t>(mem + page * banks * 65536u, mem + (page + 1) * banks * 65536u);
}

// One drawing of every primitive, across bank boundaries.
void DrawScene() {
  fastgraf::ClearScreen();
  // Coordinates come from the mode's size and colours from the loop counters, so two adapters in
  // the same mode are given the same calls.
  const int16_t w = int16_t(fastgraf::GetMaxX() + 1), h = int16_t(fastgraf::GetMaxY() + 1);
  for (int16_t i = 0; i < 40; ++i) {
    fastgraf::Line(int16_t(i * 13 % w), int16_t(i * 37 % h), int16_t(w - 1 - i * 7 % w),
                   int16_t(i * 53 % h), uint16_t(i + 1));
  }
  fastgraf::Line(w / 2, 0, w / 2, int16_t(h - 1), 60);
  // Rectangles start at x = -40 and sprites at x = -10, so the first ones are cut at the window's
  // left edge, column 20.
  fastgraf::SetClip(20, 30, int16_t(w - 21), int16_t(h - 31));
  for (int16_t i = 0; i < 12; ++i)
    fastgraf::Rect(int16_t(i * 61 - 40), int16_t(i * 47), 130, 23, uint16_t(70 + i));
  fastgraf::PBitMap s = MakeSprite(33, 29);
  for (int16_t i = 0; i < 20; ++i)
    fastgraf::PutShapeAdd(int16_t(i * 41 - 10), int16_t(i * 31 - 5), uint16_t(i * 11), s);
  fastgraf::PutBitmap(200, 95, s);
  fastgraf::PutShape(400, 180, s);
  fastgraf::FreeBitmap(s);
  for (int16_t i = 0; i < 50; ++i) fastgraf::PutXOR(int16_t(i * 9), int16_t(i * 9 % h), 0x55);
}

// The page drawn on is page 1 where two pages fit (page 0 must then stay
// empty), else page 0.
TEST(SameDrawing, GivesTheSameVideoMemoryOnEveryAdapter) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (uint16_t mode : {fastgraf::g640x480, fastgraf::g800x600}) {
    std::vector<uint8_t> reference;
    std::string reference_name;
    for (Adapter a : pc::testing::all_adapters) {
      if (a == Adapter::vga) continue;
      SCOPED_TRACE(std::string(pc::adapter_name(a)) + " mode " + std::to_string(mode));
      DriverPc m(headless(a));
      ASSERT_TRUE(m.Start());
      ASSERT_TRUE(fastgraf::InitGraph(mode));
      ASSERT_GE(fastgraf::numpages, 1);
      const uint8_t page = fastgraf::numpages >= 2 ? 1 : 0;
      fastgraf::SetActivePage(page);
      DrawScene();
      const unsigned banks = fastgraf::pagebanks;
      if (page == 1) {
        const std::vector<uint8_t> page0 = Page(0, banks);
        EXPECT_TRUE(page0 == std::vector<uint8_t>(page0.size(), 0)) << "page 0 was drawn on";
      }
      const std::vector<uint8_t> drawn = Page(page, banks);
      // The first adapter supplies the reference for the mode. Its count of drawn bytes guards
      // against the adapters agreeing on an almost empty page.
      if (reference.empty()) {
        reference = drawn;
        reference_name = pc::adapter_name(a);
        size_t count = 0;
        for (uint8_t v : reference) count += v != 0;
        EXPECT_GT(count, 20000u);
      } else {
        EXPECT_TRUE(drawn == reference) << "differs from " << reference_name;
      }
    }
  }
}

TEST(SameDrawing, VisualPageSetsTheDisplayStart) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (Adapter a : pc::testing::all_adapters) {
    if (a == Adapter::vga) continue;
    for (uint16_t mode : {fastgraf::g640x400, fastgraf::g640x480, fastgraf::g800x600}) {
      SCOPED_TRACE(std::string(pc::adapter_name(a)) + " mode " + std::to_string(mode));
      DriverPc m(headless(a));
      ASSERT_TRUE(m.Start());
      if (!fastgraf::InitGraph(mode)) continue;
      // Counting down makes page 0 a real change where there are more pages; counting up, its
      // start of 0 could be left over from the mode set.
      for (int page = fastgraf::numpages - 1; page >= 0; --page) {
        fastgraf::SetVisualPage(uint8_t(page));
        EXPECT_EQ(pc::vga::display_start(), uint32_t(page) * fastgraf::pagebanks * 65536u);
      }
      fastgraf::SetVStart(4 * 16);
      EXPECT_EQ(pc::vga::display_start(), 64u);
    }
  }
}

TEST(SameDrawing, VisualPageOneOf640x480StartsAtFiveBanks) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (Adapter a : {Adapter::et4000, Adapter::cirrus, Adapter::trident8900, Adapter::s3,
                    Adapter::wd90c31, Adapter::vesa}) {
    SCOPED_TRACE(pc::adapter_name(a));
    DriverPc m(headless(a));
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    fastgraf::SetVisualPage(1);
    // A literal, 5 * 65 536, because the test above takes pagebanks from the driver for its
    // expected value and would follow an error in it.
    EXPECT_EQ(pc::vga::display_start(), 327680u);
  }
}

}  // namespace
