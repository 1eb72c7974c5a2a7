#include "frontend/window_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace frontend {
namespace {

struct Picture {
  int w, h;
  std::vector<uint8_t> indices;
};

Picture random_picture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p{w, h, std::vector<uint8_t>(size_t(w) * h)};
  for (auto& i : p.indices) i = uint8_t(rng());
  return p;
}

std::vector<uint32_t> random_lut(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> lut(256);
  for (auto& c : lut) c = 0xFF000000u | (rng() & 0xFFFFFFu);
  return lut;
}

// The target as rows of pixels, with a pitch wider than a row.
struct Target {
  int w, h, pitch;
  std::vector<uint8_t> bytes;
  Target(int w_, int h_) : w(w_), h(h_), pitch(w_ * 4 + 12), bytes(size_t(pitch) * h_, 0xAB) {}
  uint32_t at(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, &bytes[size_t(y) * pitch + size_t(x) * 4], 4);
    return v;
  }
};

Target scaled(const Picture& p, const std::vector<uint32_t>& lut, int tw, int th, bool smooth) {
  Scaler s;
  s.plan(p.w, p.h, tw, th, smooth);
  Target t(tw, th);
  s.scale(p.indices.data(), lut.data(), t.bytes.data(), t.pitch);
  return t;
}

TEST(ScalerTest, WholeMultiplesRepeatEachPixelInBothModes) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {{4, 3, 8, 6}, {3, 2, 9, 4}, {5, 5, 5, 5}, {320, 200, 640, 400}};
  const auto lut = random_lut(7);
  for (const Case& c : cases) {
    const Picture p = random_picture(c.w, c.h, unsigned(c.w * 31 + c.tw));
    for (bool smooth : {false, true}) {
      const Target t = scaled(p, lut, c.tw, c.th, smooth);
      const int kx = c.tw / c.w, ky = c.th / c.h;
      for (int y = 0; y < c.th; ++y)
        for (int x = 0; x < c.tw; ++x)
          ASSERT_EQ(t.at(x, y), lut[p.indices[size_t(y / ky) * c.w + size_t(x / kx)]])
              << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << " smooth " << smooth
              << " at " << x << "," << y;
    }
  }
}

TEST(ScalerTest, NearestTakesThePixelUnderEachCentre) {
  const Picture p = random_picture(8, 6, 3);
  const auto lut = random_lut(4);
  const Target t = scaled(p, lut, 13, 5, false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) {
      const int sx = (2 * x + 1) * 8 / 26, sy = (2 * y + 1) * 6 / 10;
      ASSERT_EQ(t.at(x, y), lut[p.indices[size_t(sy) * 8 + size_t(sx)]]) << x << "," << y;
    }
}

TEST(ScalerTest, SmoothKeepsAPlainPictureThePlainColourAtAnySize) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {{8, 6, 13, 7}, {800, 600, 640, 480}, {320, 200, 640, 480}, {3, 3, 1, 1}};
  const std::vector<uint32_t> lut(256, 0xFF336699u);
  for (const Case& c : cases) {
    const Picture p = random_picture(c.w, c.h, 1);
    const Target t = scaled(p, lut, c.tw, c.th, true);
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) ASSERT_EQ(t.at(x, y), 0xFF336699u) << x << "," << y;
  }
}

// One-pixel stripes enlarged by a fraction more than a whole multiple:
// every stripe keeps the same whole width of its own colour (within one),
// and a boundary is only as wide as one pixel of the whole multiple becomes.
TEST(ScalerTest, SmoothStripesKeepEvenWidths) {
  struct Case {
    int w, tw;
  } cases[] = {{8, 20}, {16, 37}, {100, 250}, {320, 1000}};
  const std::vector<uint32_t> lut = [] {
    std::vector<uint32_t> l(256, 0);
    l[0] = 0xFF000000u;
    l[1] = 0xFFFFFFFFu;
    return l;
  }();
  for (const Case& c : cases) {
    Picture p{c.w, 1, std::vector<uint8_t>(size_t(c.w))};
    for (int x = 0; x < c.w; ++x) p.indices[size_t(x)] = uint8_t(x % 2);
    const Target t = scaled(p, lut, c.tw, 1, true);
    std::vector<int> widths;
    const int enlarged = c.tw / c.w * c.w;
    const int boundary = (c.tw + enlarged - 1) / enlarged;
    int run = 0, mixed_in_a_row = 0;
    for (int x = 0; x < c.tw; ++x) {
      const uint32_t v = t.at(x, 0);
      const bool plain = v == lut[0] || v == lut[1];
      if (plain && x > 0 && v == t.at(x - 1, 0)) {
        ++run;
      } else {
        if (run > 0) widths.push_back(run);
        run = plain ? 1 : 0;
      }
      mixed_in_a_row = plain ? 0 : mixed_in_a_row + 1;
      ASSERT_LE(mixed_in_a_row, boundary) << c.w << " to " << c.tw << " at " << x;
    }
    if (run > 0) widths.push_back(run);
    ASSERT_EQ(int(widths.size()), c.w) << c.w << " to " << c.tw;
    // The stripes at the edges may lose their outer half-pixel of mix.
    const auto [lo, hi] = std::minmax_element(widths.begin() + 1, widths.end() - 1);
    EXPECT_LE(*hi - *lo, 1) << c.w << " to " << c.tw;
    EXPECT_GE(*lo, c.tw / c.w - 1) << c.w << " to " << c.tw;
  }
}

// Given the picture the target shows already, only what changed is scaled
// again, the result is the same as scaling from scratch, and the rectangle
// said to be drawn holds every target pixel that changed.
TEST(ScalerTest, OnlyWhatChangedIsDrawnAgainAndTheResultIsTheSame) {
  struct Case {
    int w, h, tw, th;
    bool smooth;
  } cases[] = {{64, 48, 64, 48, false},    {80, 60, 64, 48, true},    {32, 20, 64, 48, true},
               {32, 20, 64, 40, true},     {80, 60, 50, 70, false},   {64, 40, 64, 48, true},
               {800, 600, 640, 480, true}, {320, 200, 640, 480, true}};
  // What changes: single pixels (at the edges, in the middle of rows that a
  // target row mixes with an unchanged one, and on diagonals, so that the
  // rows mixed together change in other columns), a block, or nothing.
  enum class Change { pixels, block, nothing };
  const auto lut = random_lut(11);
  for (const Case& c : cases) {
    for (Change change : {Change::pixels, Change::block, Change::nothing}) {
      const Picture before = random_picture(c.w, c.h, 5);
      Picture after = before;
      auto flip = [&](int x, int y) { after.indices[size_t(y) * c.w + size_t(x)] ^= 0x5A; };
      if (change == Change::pixels) {
        for (int y : {0, c.h / 3, c.h / 3 + 1, c.h - 1}) flip(y % c.w, y);
        flip(0, c.h / 2);
        flip(c.w - 1, c.h / 2 + 1);
        flip(c.w - 1, c.h - 1);
        for (int i = 0; i < 6 && c.h / 2 + 2 + i < c.h; ++i) {
          flip((c.w - 1 - 3 * i % c.w + c.w) % c.w, c.h / 2 + 2 + i);
          flip(3 * i % c.w, c.h / 4 + i);
        }
      }
      if (change == Change::block)
        for (int y = c.h / 4; y < c.h / 2; ++y)
          for (int x = c.w / 3; x < c.w / 2; ++x) flip(x, y);
      Scaler s;
      s.plan(c.w, c.h, c.tw, c.th, c.smooth);
      Target t(c.tw, c.th);
      s.scale(before.indices.data(), lut.data(), t.bytes.data(), t.pitch);
      const Target shown = t;
      const Area drawn =
          s.scale(after.indices.data(), lut.data(), t.bytes.data(), t.pitch, before.indices.data());
      const Target fresh = scaled(after, lut, c.tw, c.th, c.smooth);
      const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                               std::to_string(c.tw) + "x" + std::to_string(c.th) + " change " +
                               std::to_string(int(change));
      EXPECT_EQ(t.bytes, fresh.bytes) << what;
      // Told where the rows changed, the scaler compares nothing and draws
      // the same.
      std::vector<pc::vga::RowChange> rows(size_t(c.h));
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const size_t i = size_t(y) * c.w + size_t(x);
          if (before.indices[i] == after.indices[i]) continue;
          if (rows[size_t(y)].lo == rows[size_t(y)].hi) rows[size_t(y)].lo = x;
          rows[size_t(y)].hi = x + 1;
        }
      Target told = shown;
      const Area told_drawn = s.scale(after.indices.data(), lut.data(), told.bytes.data(),
                                      told.pitch, before.indices.data(), rows.data());
      EXPECT_EQ(told.bytes, fresh.bytes) << what;
      EXPECT_EQ(told_drawn, drawn) << what;
      bool any = false;
      for (int y = 0; y < c.th; ++y)
        for (int x = 0; x < c.tw; ++x) {
          if (shown.at(x, y) == fresh.at(x, y)) continue;
          any = true;
          ASSERT_TRUE(x >= drawn.x0 && x < drawn.x1 && y >= drawn.y0 && y < drawn.y1)
              << what << " at " << x << "," << y;
        }
      EXPECT_EQ(drawn.empty(), !any) << what;
      if (change == Change::nothing) {
        EXPECT_EQ(t.bytes, shown.bytes) << what;
      }
      if (change == Change::block) {
        // A block in the middle leaves most of the target alone.
        EXPECT_LT((drawn.x1 - drawn.x0) * (drawn.y1 - drawn.y0), c.tw * c.th / 4) << what;
      }
    }
  }
}

// Every target pixel is the plain formula over the taps: each source pixel
// through the palette, mixed across and then down. Random pictures and
// palettes at the sizes the window shows, into window sizes that reduce,
// enlarge by a fraction and by whole multiples; also after a change that
// starts and ends in the middle of a group of columns, and from pixels.
TEST(ScalerTest, EveryPixelIsThePlainFormulaOverItsTaps) {
  const std::array<std::array<int, 2>, 4> sources = {
      {{320, 200}, {640, 400}, {640, 480}, {800, 600}}};
  const std::array<std::array<int, 2>, 5> windows = {
      {{640, 480}, {800, 600}, {1024, 768}, {701, 523}, {333, 247}}};
  unsigned seed = 1;
  for (const auto& source : sources)
    for (const auto& window : windows)
      for (bool smooth : {true, false}) {
        const int w = source[0], h = source[1], tw = window[0], th = window[1];
        // The nearest look mixes nothing: one window size is enough for it.
        if (!smooth && tw != 640) continue;
        const std::string what = std::to_string(w) + "x" + std::to_string(h) + " to " +
                                 std::to_string(tw) + "x" + std::to_string(th) + " smooth " +
                                 std::to_string(smooth);
        const Picture before = random_picture(w, h, ++seed);
        Picture after = before;
        for (int y = h / 3; y < h / 3 + 9; ++y)
          for (int x = w / 2 + 1; x < w / 2 + 22; ++x)
            after.indices[size_t(y) * w + size_t(x)] ^= 0x3C;
        const auto lut = random_lut(++seed);
        Scaler s;
        s.plan(w, h, tw, th, smooth);
        const auto& cols = s.column_taps();
        const auto& rows = s.row_taps();
        ASSERT_EQ(int(cols.size()), tw) << what;
        ASSERT_EQ(int(rows.size()), th) << what;
        const auto plain = [&](const Picture& p) {
          Target t(tw, th);
          // Plain pointers: this runs in the sanitizer build too.
          const uint8_t* in = p.indices.data();
          const uint32_t* pal = lut.data();
          const Tap* col = cols.data();
          for (int y = 0; y < th; ++y) {
            const Tap& r = rows[size_t(y)];
            const uint8_t *ra = in + size_t(r.a) * w, *rb = in + size_t(r.b) * w;
            uint8_t* o = t.bytes.data() + size_t(y) * t.pitch;
            for (int x = 0; x < tw; ++x) {
              const Tap& c = col[x];
              const uint32_t v = mix(mix(pal[ra[c.a]], pal[ra[c.b]], c.w),
                                     mix(pal[rb[c.a]], pal[rb[c.b]], c.w), r.w);
              std::memcpy(o + size_t(x) * 4, &v, 4);
            }
          }
          return t;
        };
        Target t(tw, th);
        s.scale(before.indices.data(), lut.data(), t.bytes.data(), t.pitch);
        s.scale(after.indices.data(), lut.data(), t.bytes.data(), t.pitch, before.indices.data());
        const Target expected = plain(after);
        ASSERT_EQ(t.bytes, expected.bytes) << what << " after a change";
        std::vector<uint32_t> pixels(after.indices.size());
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = lut[after.indices[i]];
        Target from_pixels(tw, th);
        s.scale(pixels.data(), from_pixels.bytes.data(), from_pixels.pitch);
        ASSERT_EQ(from_pixels.bytes, expected.bytes) << what << " from pixels";
      }
}

TEST(ScalerTest, PixelsGiveWhatTheirIndicesGive) {
  const Picture p = random_picture(30, 20, 9);
  const auto lut = random_lut(10);
  std::vector<uint32_t> pixels(p.indices.size());
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = lut[p.indices[i]];
  for (bool smooth : {false, true}) {
    Scaler s;
    s.plan(30, 20, 47, 33, smooth);
    Target t(47, 33);
    s.scale(pixels.data(), t.bytes.data(), t.pitch);
    EXPECT_EQ(t.bytes, scaled(p, lut, 47, 33, smooth).bytes) << smooth;
  }
}

TEST(ScalerTest, AnEmptyPlanDrawsNothing) {
  const auto lut = random_lut(1);
  const Picture p = random_picture(4, 4, 1);
  for (auto [w, h, tw, th] : {std::array{0, 4, 8, 8}, {4, 4, 0, 8}, {4, -1, 8, 8}}) {
    Scaler s;
    s.plan(w, h, tw, th, true);
    Target t(8, 8);
    const auto untouched = t.bytes;
    s.scale(p.indices.data(), lut.data(), t.bytes.data(), t.pitch);
    EXPECT_EQ(t.bytes, untouched);
  }
}

}  // namespace
}  // namespace frontend
