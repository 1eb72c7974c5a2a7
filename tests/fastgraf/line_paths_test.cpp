// Lines that stay inside one bank and lines that cross a bank boundary go
// different ways through the driver; both must set the same pixels. Every
// line of a table is drawn once well inside bank 0 as the reference, then at
// many places around the boundaries of banks 0/1 and 1/2, where it is
// compared pixel for pixel relative to its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pc/vga/window.h"

namespace {

using fgtest::DriverPc;
using pc::Adapter;
using pc::testing::headless;

struct Delta {
  int dx, dy;  // end point relative to the start
};

// All octants, both axes as the major one, the exact diagonal, the axis
// lines, one pixel, and slopes whose minor step falls after the last pixel.
constexpr Delta deltas[] = {
    {0, 0},
    {7, 0},
    {-7, 0},
    {0, 9},
    {0, -9},
    {5, 5},
    {-5, 5},
    {5, -5},
    {-5, -5},
    {9, 2},
    {9, -2},
    {-9, 2},
    {-9, -2},
    {2, 9},
    {2, -9},
    {-2, 9},
    {-2, -9},
    {13, 6},
    {13, -6},
    {6, 13},
    {-6, 13},
    {1, 2},
    {2, 1},
    {-1, 2},
    {2, -1},
    {31, 1},
    {1, 31},
    {-31, 1},
    {1, -31},
    {40, 17},
    {-17, 40},
    {3, 1},
    {1, -3},
    // long ones, where the steps add up
    {623, 97},
    {-623, 96},
    {97, 99},
    {600, 1},
    {629, 58},
    {-3, 95},
};

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

Box BoxOf(int x, int y, const Delta& d) {
  return {std::min(x, x + d.dx), std::min(y, y + d.dy), std::max(x, x + d.dx),
          std::max(y, y + d.dy)};
}

// The bytes of the line's box on page 0, row by row.
std::vector<uint8_t> Drawn(int x, int y, const Delta& d) {
  const Box b = BoxOf(x, y, d);
  const int w = b.x1 - b.x0 + 1;
  std::vector<uint8_t> bytes;
  EXPECT_LE(uint32_t(b.y1 + 1) * 640, pc::vga::video_memory_size());
  if (uint32_t(b.y1 + 1) * 640 > pc::vga::video_memory_size()) return bytes;
  for (int row = b.y0; row <= b.y1; ++row) {
    const uint8_t* from = pc::vga::video_memory() + row * 640 + b.x0;
    bytes.insert(bytes.end(), from, from + w);
  }
  return bytes;
}

void Draw(int x, int y, const Delta& d, uint16_t colour) {
  fastgraf::Line(int16_t(x), int16_t(y), int16_t(x + d.dx), int16_t(y + d.dy), colour);
}

// After a line the bank the driver believes selected is the one the adapter
// shows, and it is where the walk ended: the bank of the last pixel, or of
// the place one minor step beyond it.
bool EndsInItsLastBank(int x, int y, const Delta& d) {
  const intptr_t at = pc::vga::video_window() - pc::vga::video_memory();
  EXPECT_EQ(at, intptr_t(fastgraf::curbank) * 65536);
  const bool ends_at_start = d.dx < 0 || (d.dx == 0 && d.dy < 0);
  const int ex = ends_at_start ? x : x + d.dx, ey = ends_at_start ? y : y + d.dy;
  const int end = ey * 640 + ex;
  for (const int a : {end, end + 640, end - 640, end + 1})
    if (a >= 0 && a / 65536 == fastgraf::curbank) return true;
  return false;
}

class LinePaths : public ::testing::TestWithParam<Adapter> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    fastgraf::ClearScreen();
  }
  fgtest::VesaEnv no_vesa{nullptr};
  DriverPc m{headless(GetParam())};
};

TEST_P(LinePaths, CrossingABankSetsTheSamePixelsAsInsideOne) {
  // 640 x 480: bank 1 begins at (256, 102), bank 2 at (512, 204).
  struct Boundary {
    int x, y;
  };
  constexpr Boundary boundaries[] = {{256, 102}, {512, 204}};
  std::vector<int> columns = {0, 1, 2, 3, 636, 637, 638, 639};  // the row's two ends
  for (const Boundary& k : boundaries)
    for (int x = k.x - 45; x <= k.x + 45; x += x < k.x - 3 || x > k.x + 3 ? 3 : 1)
      columns.push_back(x);
  for (const Delta& d : deltas) {
    SCOPED_TRACE("line to +(" + std::to_string(d.dx) + ", " + std::to_string(d.dy) + ")");
    // The reference's box starts at (5, 2): inside bank 0 even when it runs
    // over 99 lines.
    const int rx = 5 - std::min(0, d.dx), ry = 2 - std::min(0, d.dy);
    Draw(rx, ry, d, 11);
    const auto reference = Drawn(rx, ry, d);
    Draw(rx, ry, d, 0);
    // one pixel for every step along the longer axis
    ASSERT_EQ(std::count(reference.begin(), reference.end(), 11),
              std::max(std::abs(d.dx), std::abs(d.dy)) + 1);
    for (const Boundary& k : boundaries)
      for (int y = k.y - 42; y <= k.y + 42; ++y)
        for (const int x : columns) {
          const Box b = BoxOf(x, y, d);
          if (b.x0 < 0 || b.y0 < 0 || b.x1 > 639 || b.y1 > 479) continue;
          Draw(x, y, d, 0x10B);  // low 8 bits: 11
          const auto at = Drawn(x, y, d);
          const bool last_bank = EndsInItsLastBank(x, y, d);
          Draw(x, y, d, 0);
          if (at != reference || !last_bank) {
            ADD_FAILURE() << "started at (" << x << ", " << y << ")";
            return;
          }
        }
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, LinePaths,
                         ::testing::Values(Adapter::et4000, Adapter::trident8900c, Adapter::s3,
                                           Adapter::vesa),
                         [](const auto& info) { return std::to_string(int(info.index)); });

}  // namespace
