/*
 * Cuts segments to the 640 by 480 screen with scene::clip2 and checks what is left. clip2 changes
 * the segment in place and returns whether any of it is visible. A table fixes exact results, a
 * sweep over extreme ends checks the bounds alone, and a last test counts the pixels that
 * scene::line draws through the same limits.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace {

struct ClipCase {
  const char* name;
  scene::TLine in;
  bool visible;
  scene::TLine out;  // when visible
};

class Clip : public scenetest::SceneTest {};

// The screen is 0..639 by 0..479.
TEST_F(Clip, ClipsToTheScreenRectangle) {
  // The cut points are rounded: "second point outside" falls 500 over 1000 columns, so at x = 639
  // it reaches 100 + 539 * 0.5 = 369.5, expected as 370. "diagonal missing the screen" overlaps
  // both ranges but crosses x = 0 at y = -20.
  const ClipCase cases[] = {
      {"inside", {10, 20, 300, 400}, true, {10, 20, 300, 400}},
      {"one point", {5, 5, 5, 5}, true, {5, 5, 5, 5}},
      {"corners", {0, 0, 639, 479}, true, {0, 0, 639, 479}},
      {"both left", {-10, 5, -1, 300}, false, {}},
      {"both below", {3, 480, 600, 900}, false, {}},
      {"horizontal above", {-100, -1, 800, -1}, false, {}},
      {"vertical right", {640, -100, 640, 900}, false, {}},
      {"vertical leaving at the top", {100, 200, 100, -300}, true, {100, 200, 100, 0}},
      {"vertical across", {7, -50, 7, 1000}, true, {7, 0, 7, 479}},
      {"horizontal across", {-20, 33, 700, 33}, true, {0, 33, 639, 33}},
      // x edge first (to 0, -50), then the y edge: only the end remains.
      {"touching at its end from beyond a corner", {-100, -100, 100, 0}, true, {100, 0, 100, 0}},
      {"corner then y", {-100, -200, 100, 200}, true, {0, 0, 100, 200}},
      {"second point outside", {100, 100, 1100, 600}, true, {100, 100, 639, 370}},
      {"diagonal missing the screen", {-50, 30, 30, -50}, false, {}},
      {"far 16-bit ends", {-32768, -32768, 32767, 32767}, true, {0, 0, 479, 479}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    scene::TLine l = c.in;
    // Works on a copy, so c.in still holds the ends that a rejected segment must keep.
    const bool visible = scene::clip2(l);
    ASSERT_EQ(visible, c.visible);
    if (visible) {
      EXPECT_EQ(l.x1, c.out.x1);
      EXPECT_EQ(l.y1, c.out.y1);
      EXPECT_EQ(l.x2, c.out.x2);
      EXPECT_EQ(l.y2, c.out.y2);
    } else {
      EXPECT_EQ(l.x1, c.in.x1);  // left unchanged
      EXPECT_EQ(l.y2, c.in.y2);
    }
  }
}

TEST_F(Clip, AnyClippedSegmentLiesOnTheScreen) {
  // The values sit on and next to the limits and at the ends of the 16-bit range, where a
  // difference such as 32767 - (-32768) = 65535 no longer fits in 16 bits.
  const int16_t values[] = {-32768, -5000, -1, 0, 1, 239, 479, 480, 639, 640, 5000, 32767};
  for (int16_t x1 : values)
    for (int16_t y1 : values)
      for (int16_t x2 : values)
        for (int16_t y2 : {int16_t(-32768), int16_t(0), int16_t(300), int16_t(32767)}) {
          scene::TLine l{x1, y1, x2, y2};
          if (!scene::clip2(l)) continue;
          ASSERT_TRUE(l.x1 >= 0 && l.x1 <= 639 && l.x2 >= 0 && l.x2 <= 639)
              << x1 << "," << y1 << " " << x2 << "," << y2;
          ASSERT_TRUE(l.y1 >= 0 && l.y1 <= 479 && l.y2 >= 0 && l.y2 <= 479)
              << x1 << "," << y1 << " " << x2 << "," << y2;
        }
}

TEST_F(Clip, LineDrawsOnlyTheVisiblePart) {
  scene::line(-100, 50, 50, 50, 9);
  const std::vector<uint8_t> page = scenetest::page_pixels(0);
  EXPECT_EQ(scenetest::pixel(page, 0, 50), 9);
  EXPECT_EQ(scenetest::pixel(page, 50, 50), 9);
  EXPECT_EQ(scenetest::pixel(page, 51, 50), 0);
  // Columns 0 to 50 inclusive make 51 pixels.
  EXPECT_EQ(std::count(page.begin(), page.end(), 9), 51);
  scene::line(-100, -100, -1, 700, 9);  // wholly off the screen: nothing
  EXPECT_EQ(scenetest::page_pixels(0), page);
}

}  // namespace
