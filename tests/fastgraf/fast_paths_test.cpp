// The driver's fast Line, Rect and PutShapeAdd against their plain forms:
// the same random primitives, many of them around bank edges, drawn once
// by each on every kind of bank register, window granularity and mode.
// Video memory must end up the same byte for byte, and after every
// primitive the same bank must be selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "fastgraf/hw/window.h"
#include "pc/vga/window.h"
#include "plain_drawing.h"

namespace {

using fgtest::DriverPc;
using pc::Adapter;
using pc::testing::headless;

struct Setup {
  Adapter adapter;
  uint16_t vbe_gran_kb;  // with VESA forced when not 0
  uint16_t mode;
};

constexpr Setup setups[] = {
    {Adapter::et4000, 0, fastgraf::g640x480},        {Adapter::et4000, 0, fastgraf::g800x600},
    {Adapter::et4000, 0, fastgraf::g1024x768},       {Adapter::et4000, 0, fastgraf::g640x400},
    {Adapter::et3000, 0, fastgraf::g640x480},        {Adapter::cirrus, 0, fastgraf::g800x600},
    {Adapter::trident8800cs, 0, fastgraf::g640x480}, {Adapter::trident8900c, 0, fastgraf::g800x600},
    {Adapter::oak077, 0, fastgraf::g640x480},        {Adapter::s3, 0, fastgraf::g800x600},
    {Adapter::wd90c31, 0, fastgraf::g640x480},       {Adapter::vesa, 64, fastgraf::g640x480},
    {Adapter::vesa, 16, fastgraf::g800x600},         {Adapter::vesa, 4, fastgraf::g1024x768},
    {Adapter::et4000, 8, fastgraf::g800x600},        {Adapter::et4000, 0, fastgraf::g320x200},
};

// What a primitive left: the bank the driver holds selected and the part
// of video memory the adapter's window shows.
struct BankState {
  uint16_t curbank;
  intptr_t window_at;
  bool operator==(const BankState&) const = default;
};

BankState Banks() { return {fastgraf::curbank, pc::vga::video_window() - pc::vga::video_memory()}; }

std::vector<uint8_t> Memory() {
  const uint8_t* m = pc::vga::video_memory();
  return {m, m + pc::vga::video_memory_size()};
}

void ClearPages() {
  for (uint16_t p = 0; p < fastgraf::numpages; ++p) {
    fastgraf::SetActivePage(uint8_t(p));
    fastgraf::ClearScreen();
  }
}

class FastPaths : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(GetParam().mode));
    xmax = fastgraf::GetMaxX();
    ymax = fastgraf::GetMaxY();
  }

  // A place near a bank edge of a page (or anywhere, now and then).
  void NearAnEdge(int& x, int& y) {
    const uint32_t line = fastgraf::bytesperline;
    const uint32_t page_bytes = uint32_t(ymax + 1) * line;
    if (page_bytes <= 0x10000 || rng() % 5 == 0) {
      x = int(rng() % (xmax + 1u));
      y = int(rng() % (ymax + 1u));
      return;
    }
    const uint32_t edge = 0x10000u * (1 + rng() % ((page_bytes - 1) / 0x10000));
    x = std::clamp(int(edge % line) + int(rng() % 9) - 4, 0, int(xmax));
    y = std::clamp(int(edge / line) + int(rng() % 7) - 3, 0, int(ymax));
  }

  int Near(int at, int reach, int limit) {
    return std::clamp(at + int(rng() % (2u * reach + 1)) - reach, 0, limit);
  }

  // Runs `draw`(form, k) for k = 0 .. n - 1 with the fast form and then,
  // on cleared memory, with the plain form; both must agree.
  void Compare(int n, const std::function<void(bool plain, int k)>& draw) {
    std::vector<BankState> fast_banks, plain_banks;
    ClearPages();
    for (int k = 0; k < n; ++k) {
      draw(false, k);
      fast_banks.push_back(Banks());
    }
    const std::vector<uint8_t> fast = Memory();
    ClearPages();
    for (int k = 0; k < n; ++k) {
      draw(true, k);
      plain_banks.push_back(Banks());
    }
    const std::vector<uint8_t> plain = Memory();
    const auto diff = std::mismatch(fast.begin(), fast.end(), plain.begin());
    EXPECT_TRUE(diff.first == fast.end())
        << "first difference at byte " << diff.first - fast.begin();
    for (int k = 0; k < n; ++k)
      if (!(fast_banks[k] == plain_banks[k])) {
        ADD_FAILURE() << "primitive " << k << " left bank " << fast_banks[k].curbank
                      << ", the plain form " << plain_banks[k].curbank;
        break;
      }
    // Both forms may share a bank switch; the adapter's window must show
    // the 64 KB bank the driver holds selected, whatever the chip counts in.
    // (Of the first eight: the ET3000's register has no more, and wraps.)
    for (const std::vector<BankState>* banks : {&fast_banks, &plain_banks})
      for (int k = 0; k < n; ++k) {
        const BankState& b = (*banks)[size_t(k)];
        if (b.curbank >= 8 || b.window_at == intptr_t(b.curbank) << 16) continue;
        ADD_FAILURE() << "primitive " << k << " of the "
                      << (banks == &fast_banks ? "fast" : "plain") << " form left bank "
                      << b.curbank << " selected, the window at " << b.window_at;
        break;
      }
  }

  std::mt19937 rng{12345};
  fgtest::VesaEnv vesa{GetParam().vbe_gran_kb ? "1" : nullptr};
  DriverPc m{
      headless(GetParam().adapter, 1024, GetParam().vbe_gran_kb ? GetParam().vbe_gran_kb : 64)};
  uint16_t xmax = 0, ymax = 0;
};

TEST_P(FastPaths, LinesSetThePixelsOfThePlainWalk) {
  struct L {
    uint8_t page;
    int16_t x1, y1, x2, y2;
  };
  std::vector<L> lines;
  for (int k = 0; k < 3000; ++k) {
    const uint8_t page = uint8_t(rng() % fastgraf::numpages);
    int x, y;
    NearAnEdge(x, y);
    // short bonds, long ones, steep and flat ones, the axes
    const int reach = k % 4 == 0 ? int(xmax) : (k % 4 == 1 ? 40 : 8);
    int x2 = Near(x, reach, xmax), y2 = Near(y, reach, ymax);
    if (k % 17 == 0) x2 = x;
    if (k % 19 == 0) y2 = y;
    if (k % 23 == 0) y2 = Near(y, int(ymax), ymax);
    if (k % 4 == 0 && k % 3 == 0) y2 = Near(y, 1 + int(rng() % 24), ymax);  // flat ones
    lines.push_back({page, int16_t(x), int16_t(y), int16_t(x2), int16_t(y2)});
  }
  Compare(int(lines.size()), [&](bool plain, int k) {
    const L& l = lines[k];
    fastgraf::SetActivePage(l.page);
    const uint16_t colour = uint16_t(1 + k % 255);
    if (plain) fgtest::plain::Line(l.x1, l.y1, l.x2, l.y2, colour);
    else fastgraf::Line(l.x1, l.y1, l.x2, l.y2, colour);
  });
}

TEST_P(FastPaths, LinesOffTheScreenSetThePixelsOfThePlainWalk) {
  // Line does not clip: end points off the screen, even at the ends of the
  // 16-bit range, walk through whatever banks their addresses reach.
  struct L {
    int16_t x1, y1, x2, y2;
  };
  std::vector<L> lines;
  const auto any = [this](int k) {
    if (k % 7 == 0) return int16_t(k % 2 ? 32767 - int(rng() % 3) : -32768 + int(rng() % 3));
    return int16_t(int(rng() % 4000) - 1500);
  };
  for (int k = 0; k < 300; ++k) {
    int16_t x1 = any(k), y1 = any(k + 1), x2, y2;
    if (k % 2) {  // a short one across an edge of the screen
      x2 = int16_t(std::clamp(x1 + int(rng() % 41) - 20, -32768, 32767));
      y2 = int16_t(std::clamp(y1 + int(rng() % 41) - 20, -32768, 32767));
    } else {
      x2 = any(k + 2);
      y2 = any(k + 3);
    }
    if (std::abs(x2 - x1) > 3000 || std::abs(y2 - y1) > 3000) continue;  // keep it quick
    lines.push_back({x1, y1, x2, y2});
  }
  Compare(int(lines.size()), [&](bool plain, int k) {
    const L& l = lines[k];
    fastgraf::SetActivePage(uint8_t(k % fastgraf::numpages));
    const uint16_t colour = uint16_t(1 + k % 255);
    if (plain) fgtest::plain::Line(l.x1, l.y1, l.x2, l.y2, colour);
    else fastgraf::Line(l.x1, l.y1, l.x2, l.y2, colour);
  });
}

TEST_P(FastPaths, RectsFillThePixelsOfThePlainRows) {
  struct R {
    uint8_t page;
    int16_t x, y, w, h;
    int16_t clip[4];
  };
  std::vector<R> rects;
  for (int k = 0; k < 1500; ++k) {
    const uint8_t page = uint8_t(rng() % fastgraf::numpages);
    int x, y;
    NearAnEdge(x, y);
    const int w = k % 5 == 0 ? int(rng() % (xmax + 1u)) : int(rng() % 40),
              h = k % 7 == 0 ? int(rng() % (ymax + 1u)) : int(rng() % 30);
    R r{page,       int16_t(x - int(rng() % 20)),        int16_t(y - int(rng() % 15)), int16_t(w),
        int16_t(h), {0, 0, int16_t(xmax), int16_t(ymax)}};
    if (k % 3 == 0)
      r.clip[0] = int16_t(rng() % 50), r.clip[1] = int16_t(rng() % 50),
      r.clip[2] = int16_t(xmax - rng() % 50), r.clip[3] = int16_t(ymax - rng() % 50);
    rects.push_back(r);
  }
  Compare(int(rects.size()), [&](bool plain, int k) {
    const R& r = rects[k];
    fastgraf::SetActivePage(r.page);
    fastgraf::SetClip(r.clip[0], r.clip[1], r.clip[2], r.clip[3]);
    const uint16_t colour = uint16_t(1 + k % 255);
    if (plain) fgtest::plain::Rect(r.x, r.y, r.w, r.h, colour);
    else fastgraf::Rect(r.x, r.y, r.w, r.h, colour);
  });
}

TEST_P(FastPaths, SpritesAddThePixelsOfThePlainRows) {
  // Discs as the balls are, and sprites with holes and ragged rows.
  std::vector<fastgraf::PBitMap> sprites;
  for (int k = 1; k <= 40; ++k) {
    const uint16_t b = uint16_t(k % 2 ? k : k + 3), h = uint16_t(k % 3 ? k : k / 2 + 1);
    fastgraf::PBitMap s = fastgraf::AllocateBitmap(b, h);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < b; ++x) {
        const double dx = x + 0.5 - b / 2.0, dy = y + 0.5 - h / 2.0;
        const bool in_disc = dx * dx / (b * b / 4.0) + dy * dy / (h * h / 4.0) <= 1.0;
        const bool shown = k % 4 == 0 ? rng() % 3 != 0 : in_disc;
        s->map[y * b + x] = shown ? uint8_t(1 + rng() % 250) : 0;
      }
    sprites.push_back(s);
  }
  struct S {
    uint8_t page;
    int16_t x, y;
    uint16_t add;
    size_t sprite;
    int16_t clip[4];
  };
  std::vector<S> shapes;
  for (int k = 0; k < 1500; ++k) {
    const uint8_t page = uint8_t(rng() % fastgraf::numpages);
    int x, y;
    NearAnEdge(x, y);
    S s{page,
        int16_t(x - int(rng() % 30)),
        int16_t(y - int(rng() % 30)),
        uint16_t(rng() % 512),
        rng() % sprites.size(),
        {0, 0, int16_t(xmax), int16_t(ymax)}};
    if (k % 3 == 0)
      s.clip[0] = int16_t(rng() % 50), s.clip[1] = int16_t(rng() % 50),
      s.clip[2] = int16_t(xmax - rng() % 50), s.clip[3] = int16_t(ymax - rng() % 50);
    shapes.push_back(s);
  }
  Compare(int(shapes.size()), [&](bool plain, int k) {
    const S& s = shapes[k];
    fastgraf::SetActivePage(s.page);
    fastgraf::SetClip(s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
    if (plain) fgtest::plain::PutShapeAdd(s.x, s.y, s.add, sprites[s.sprite]);
    else fastgraf::PutShapeAdd(s.x, s.y, s.add, sprites[s.sprite]);
  });
  for (fastgraf::PBitMap s : sprites) fastgraf::FreeBitmap(s);
}

INSTANTIATE_TEST_SUITE_P(Setups, FastPaths, ::testing::ValuesIn(setups), [](const auto& info) {
  const Setup& s = info.param;
  return std::string(pc::adapter_name(s.adapter)) + "_" + std::to_string(s.vbe_gran_kb) + "kb_" +
         std::to_string(s.mode);
});

}  // namespace
