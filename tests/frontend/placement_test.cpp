/*
 * Checks the arithmetic that places the emulated picture in a window of any size. place_picture
 * chooses the rectangle, the whole multiples and whether a smooth step follows; bars_around gives
 * the rectangles that fill the rest, and first_window_size the size a window opens with. All three
 * are called with plain numbers, so no window or display is needed here.
 */
#include "frontend/placement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using frontend::Rect;
using frontend::Scale;

std::string str(Rect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

TEST(Placement, ThePictureFillsTheLargest43BoxByItsScale) {
  struct Case {
    int w, h, pw, ph;
    Scale scale;
    Rect place;
    int kx, ky;
    bool smooth;
  };
  // For 320x200 in 1920x1080 the largest 4:3 box is 1440x1080, at x = (1920 - 1440) / 2 = 240.
  // 1440 / 320 = 4.5 and 1080 / 200 = 5.4 give the multiples 4 and 5, and the fractions left over
  // make it smooth. Integer takes one multiple for both ways: 1000x800 allows 3 across and 4 down,
  // so 3, which gives 960x600.
  const Case cases[] = {
      // Sharp: whole multiples each way, then a smooth last fraction.
      {640, 480, 640, 480, Scale::sharp, {0, 0, 640, 480}, 1, 1, false},
      {1280, 960, 640, 480, Scale::sharp, {0, 0, 1280, 960}, 2, 2, false},
      {1280, 960, 640, 400, Scale::sharp, {0, 0, 1280, 960}, 2, 2, true},
      {1920, 1080, 320, 200, Scale::sharp, {240, 0, 1440, 1080}, 4, 5, true},
      {1000, 480, 640, 480, Scale::sharp, {180, 0, 640, 480}, 1, 1, false},  // bars left and right
      {640, 700, 640, 480, Scale::sharp, {0, 110, 640, 480}, 1, 1, false},   // bars above and below
      {900, 675, 640, 480, Scale::sharp, {0, 0, 900, 675}, 1, 1, true},
      {320, 240, 640, 480, Scale::sharp, {0, 0, 320, 240}, 1, 1, true},  // smaller than the picture
      // Integer: whole multiples only, square pixels, centred.
      {1000, 800, 320, 200, Scale::integer, {20, 100, 960, 600}, 3, 3, false},
      {1280, 960, 640, 400, Scale::integer, {0, 80, 1280, 800}, 2, 2, false},
      {320, 240, 640, 480, Scale::integer, {0, 0, 320, 240}, 1, 1, true},  // too small: sharp
      // Nearest: straight into the box.
      {1920, 1080, 320, 200, Scale::nearest, {240, 0, 1440, 1080}, 1, 1, false},
      // Nothing to place.
      {640, 480, 0, 0, Scale::sharp, {}, 1, 1, false},
      {0, 480, 640, 480, Scale::sharp, {}, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " for " + std::to_string(c.pw) +
                 "x" + std::to_string(c.ph) + " scale " + std::to_string(int(c.scale)));
    const frontend::Placement p = frontend::place_picture(c.w, c.h, c.pw, c.ph, c.scale);
    EXPECT_EQ(str(p.place), str(c.place));
    // With an empty place nothing is drawn, so the multiples and the smooth flag are not compared.
    if (p.place.empty()) continue;
    EXPECT_EQ(p.kx, c.kx);
    EXPECT_EQ(p.ky, c.ky);
    EXPECT_EQ(p.smooth, c.smooth);
  }
}

TEST(Placement, TheBarsCoverEveryPixelOutsideThePictureOnce) {
  const Rect places[] = {
      {180, 0, 640, 480}, {0, 110, 640, 480}, {20, 100, 960, 600}, {0, 0, 1000, 700}, {}};
  for (const Rect& place : places) {
    SCOPED_TRACE(str(place));
    const int w = 1000, h = 700;
    // One counter for each pixel of the window. After the picture and the bars are painted, 0
    // would be a gap and 2 an overlap.
    std::vector<int> covered(size_t(w) * h, 0);
    auto paint = [&](Rect r) {
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++covered[size_t(y) * w + x];
    };
    if (!place.empty()) paint(place);
    for (const Rect& bar : frontend::bars_around(w, h, place)) {
      // A negative size would paint nothing in the loops above and so go unnoticed by the count.
      EXPECT_GE(bar.w, 0);
      EXPECT_GE(bar.h, 0);
      paint(bar);
    }
    // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 700,000 of them.
    for (int v : covered) ASSERT_EQ(v, 1);
  }
}

TEST(Placement, TheWindowOpensAtTheLargestWholeMultipleOf640x480) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  // 1080 / 480 allows two multiples, so 1280x960. A usable area of just 640x480 does not get a
  // window of that full size but nine tenths of it, 576x432, and 300x200 still gets 320x240,
  // although that is larger than the area.
  const Case cases[] = {
      {1920, 1080, 1280, 960}, {3840, 2160, 2560, 1920}, {1024, 768, 640, 480},
      {800, 600, 640, 480},    {640, 480, 576, 432},     {300, 200, 320, 240},
      {0, 0, 640, 480},  // no usable bounds known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h));
    const Rect size = frontend::first_window_size(c.usable_w, c.usable_h);
    EXPECT_EQ(size.w, c.w);
    EXPECT_EQ(size.h, c.h);
  }
}

}  // namespace
