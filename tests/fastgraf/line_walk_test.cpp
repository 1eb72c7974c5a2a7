// The closed form of Line's walk against the walk taken step by step: the
// place and error term of every pixel, and the bank pieces, which must be
// exactly the runs of pixels that share a bank. Video memory cannot tell a
// piece cut one pixel late (the emulated window runs on into the next
// bank), so the pieces are checked here directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fastgraf/line_walk.h"

namespace {

struct Pixel {
  int64_t address;
  int32_t e;
};

// Line from (x1, y1) to (x2, y2), x1 <= x2, not along an axis, on pages
// whose lines are `line` bytes long, row 0 at `origin`.
fastgraf::Walk WalkOf(int x1, int y1, int x2, int y2, int32_t line, int64_t origin) {
  const int32_t dx = x2 - x1, dy = std::abs(y2 - y1);
  const bool x_major = !(dx < dy), down = y2 > y1;
  const int32_t ystep = down ? line : -line;
  return {x_major ? dx : dy,
          x_major ? dy : dx,
          x_major ? 1 : ystep,
          x_major ? ystep : 1,
          x_major,
          down,
          origin + int64_t(y1) * line + x1,
          x1,
          line};
}

std::vector<Pixel> Stepped(const fastgraf::Walk& w) {
  std::vector<Pixel> pixels;
  int64_t a = w.start;
  int32_t e = w.e0();
  for (int32_t count = w.count();;) {
    pixels.push_back({a, e});
    if (e >= 0) {
      a += w.minor_step;
      e -= 2 * w.major;
    }
    e += 2 * w.minor;
    if (--count == 0) break;
    a += w.major_step;
  }
  return pixels;
}

// A random line in a `width` x `height` screen whose second end lies at
// most `reach` from its first in each axis, turned so that x1 <= x2.
struct Ends {
  int x1, y1, x2, y2;
  bool along_an_axis() const { return x1 == x2 || y1 == y2; }
  int length() const { return std::max(x2 - x1, std::abs(y2 - y1)); }
};
Ends RandomLine(std::mt19937& rng, int width, int height, int reach) {
  Ends l;
  l.x1 = int(rng() % width);
  l.y1 = int(rng() % height);
  l.x2 = std::clamp(l.x1 + int(rng() % (2 * reach + 1)) - reach, 0, width - 1);
  l.y2 = std::clamp(l.y1 + int(rng() % (2 * reach + 1)) - reach, 0, height - 1);
  if (l.x1 > l.x2) {
    std::swap(l.x1, l.x2);
    std::swap(l.y1, l.y2);
  }
  return l;
}

testing::Message Named(const Ends& l, int32_t line) {
  return testing::Message() << "(" << l.x1 << ", " << l.y1 << ") - (" << l.x2 << ", " << l.y2
                            << "), line " << line;
}

struct Piece {
  int64_t first;
  int32_t count;
  uint16_t bank;
  bool operator==(const Piece&) const = default;
};

TEST(LineWalk, ClosedFormAndBankPiecesFollowTheSteppedWalk) {
  std::mt19937 rng(7);
  // Chipset line lengths and VESA ones longer than the row.
  constexpr int32_t lines[] = {320, 640, 800, 1024, 1280, 648};
  int crossing = 0;
  for (int k = 0; k < 40000; ++k) {
    const int32_t line = lines[k % std::size(lines)];
    const int width = line == 648 ? 640 : (line == 1280 ? 1024 : line);
    const int height = 768;
    const int64_t origin = int64_t(rng() % 16) << 16;
    const Ends l = RandomLine(rng, width, height, k % 3 == 0 ? width : (k % 3 == 1 ? 60 : 6));
    if (l.along_an_axis()) continue;
    SCOPED_TRACE(Named(l, line));
    const fastgraf::Walk w = WalkOf(l.x1, l.y1, l.x2, l.y2, line, origin);
    const std::vector<Pixel> pixels = Stepped(w);
    std::vector<Piece> runs;
    for (size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(w.AddressAt(int64_t(i)), pixels[i].address) << "pixel " << i;
      ASSERT_EQ(w.ErrorAt(int64_t(i)), pixels[i].e) << "pixel " << i;
      const uint16_t bank = uint16_t(pixels[i].address >> 16);
      if (runs.empty() || runs.back().bank != bank) runs.push_back({int64_t(i), 0, bank});
      ++runs.back().count;
    }
    crossing += runs.size() > 1;
    std::vector<Piece> pieces;
    fastgraf::EachBankPiece(w, [&](int64_t i, int32_t n, uint16_t bank, int64_t address) {
      EXPECT_EQ(address, w.AddressAt(i));
      pieces.push_back({i, n, bank});
    });
    ASSERT_EQ(pieces, runs);
  }
  EXPECT_GT(crossing, 5000);  // the bank edges were met often
}

// The lane walk through the bank pieces: the pieces entered are the runs
// of pixels that share a bank, and each piece's stores land inside its
// bank's window on its own pixels, every one of them.
TEST(LineWalk, LanesByPieceStoreEachRunInsideItsBank) {
  std::mt19937 rng(13);
  constexpr int32_t lines[] = {640, 800, 1024, 648};
  int crossing = 0;
  for (int k = 0; k < 20000; ++k) {
    const int32_t line = lines[k % std::size(lines)];
    const int width = line == 648 ? 640 : line;
    const int64_t origin = int64_t(rng() % 16) << 16;
    const Ends l = RandomLine(rng, width, 768, k % 2 ? width : 40);
    if (l.along_an_axis() || l.length() < 8) continue;
    SCOPED_TRACE(Named(l, line));
    const fastgraf::Walk w = WalkOf(l.x1, l.y1, l.x2, l.y2, line, origin);
    // The runs: bank and pixel addresses.
    std::vector<std::pair<uint16_t, std::set<int64_t>>> runs;
    for (const Pixel& p : Stepped(w)) {
      const uint16_t bank = uint16_t(p.address >> 16);
      if (runs.empty() || runs.back().first != bank) runs.push_back({bank, {}});
      runs.back().second.insert(p.address);
    }
    crossing += runs.size() > 1;
    std::vector<std::pair<uint16_t, std::set<int64_t>>> stored;
    fastgraf::LanesByPiece(
        w,
        [&](uint16_t bank) {
          stored.push_back({bank, {}});
        },
        [&](const fastgraf::Lanes& low, const fastgraf::Lanes& high) {
          ASSERT_FALSE(stored.empty());
          ASSERT_LE(stored.size(), runs.size());
          for (int j = 0; j < 8; ++j) {
            const int32_t o = j < 4 ? low[j] : high[j - 4];
            ASSERT_GE(o, 0);
            ASSERT_LT(o, 0x10000);
            const int64_t address = (int64_t(stored.back().first) << 16) + o;
            ASSERT_EQ(runs[stored.size() - 1].second.count(address), 1u) << "lane " << j;
            stored.back().second.insert(address);
          }
        });
    ASSERT_EQ(stored, runs);
  }
  EXPECT_GT(crossing, 2000);
}

// The walk eight pixels at a time, from any pixel on: every lane must hold
// its pixel's place and remainder as the stepped walk has them.
TEST(LineWalk, LanesFollowTheSteppedWalk) {
  std::mt19937 rng(11);
  for (int k = 0; k < 20000; ++k) {
    const int32_t line = k % 2 ? 640 : 1024;
    const Ends ends = RandomLine(rng, 1024, 768, k % 3 == 0 ? 1024 : (k % 3 == 1 ? 60 : 9));
    if (ends.along_an_axis()) continue;
    SCOPED_TRACE(Named(ends, line));
    const fastgraf::Walk w = WalkOf(ends.x1, ends.y1, ends.x2, ends.y2, line, 0);
    const std::vector<Pixel> pixels = Stepped(w);
    const size_t from = rng() % pixels.size();
    fastgraf::LaneWalk l(w, int32_t(pixels[from].address - w.start), pixels[from].e);
    for (size_t at = from; at < pixels.size(); at += 8, l.Step())
      for (size_t j = 0; j < 8 && at + j < pixels.size(); ++j) {
        const Pixel& p = pixels[at + j];
        ASSERT_EQ(l.offset[j / 4][j % 4], p.address - w.start) << "pixel " << at + j;
        ASSERT_EQ(l.rem[j / 4][j % 4] + 2 * w.minor - 2 * w.major, p.e) << "pixel " << at + j;
      }
  }
}

}  // namespace
