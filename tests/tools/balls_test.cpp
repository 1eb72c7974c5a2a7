// The palette and ball sprites that mkballs generates, and the records it
// writes them in, decoded by the graphics driver's own decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fastgraf/fastgraf.h"
#include "pc/testing/test_host.h"
#include "tools/btm.h"

namespace {

struct Sprite {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  int at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class Balls : public ::testing::Test {
 protected:
  pc::testing::TempDir dir;
  std::string palette, btm;
  std::vector<Sprite> sprites;  // in file order: blob[28] first

  void SetUp() override {
    const std::string tool = KALOSKOP_BUILD_DIR "/tools/mkballs";
    ASSERT_EQ(std::system((tool + " " + dir.path).c_str()), 0) << tool << " failed or is not built";
    palette = file_bytes(dir.path + "/KALOSKOP.PAL");
    btm = file_bytes(dir.path + "/KALOSKOP.BTM");
    decode_all();
  }

  // Splits the file into records and decodes each with the driver.
  void decode_all() {
    size_t at = 0;
    while (at + 2 <= btm.size()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(btm.data());
      uint32_t length = bytes[at] | bytes[at + 1] << 8;
      ASSERT_GE(length, 4u);
      ASSERT_LE(at + 2 + length, btm.size()) << "record past the end of the file";
      const uint8_t* coded = bytes + at + 2;
      uint16_t w = uint16_t(coded[0] | coded[1] << 8), h = uint16_t(coded[2] | coded[3] << 8);
      std::unique_ptr<fastgraf::TBitMap, void (*)(fastgraf::PBitMap)> map(
          fastgraf::AllocateBitmap(w, h), fastgraf::FreeBitmap);
      ASSERT_NE(map, nullptr);
      ASSERT_TRUE(fastgraf::decompressBitmap(coded, length, map.get()))
          << "record " << sprites.size();
      Sprite s{map->b, map->h, std::vector<uint8_t>(map->map, map->map + size_t(w) * h)};
      sprites.push_back(std::move(s));
      at += 2 + length;
    }
    EXPECT_EQ(at, btm.size()) << "bytes after the last record";
  }
  const Sprite& blob(int k) const { return sprites[28 - k]; }
  int dac(int index, int channel) const { return uint8_t(palette[size_t(index) * 3 + channel]); }
  int brightness(int index) const { return dac(index, 0) * 3 + dac(index, 1) * 6 + dac(index, 2); }
};

// The driver reads back every picture the record writer codes: runs up to
// the longest code and past it, single pixels on both sides of 128, and a
// run that ends the picture.
TEST(BtmRecords, TheDriverDecodesWhatTheyCode) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<uint8_t> pixels;
  };
  const auto run = [](size_t n, uint8_t colour) { return std::vector<uint8_t>(n, colour); };
  const auto joined = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Case cases[] = {
      {"one pixel", 1, 1, {7}},
      {"single pixels around 128", 4, 1, {127, 128, 129, 255}},
      {"a run of 128", 128, 1, run(128, 200)},
      {"a run of 129", 129, 1, run(129, 5)},
      {"mixed rows", 50, 6,
       joined({run(127, 0), {1, 2, 200}, run(130, 9), {0, 0, 255}, run(37, 3)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.pixels.size(), size_t(c.width) * c.height);
    const std::vector<uint8_t> r = btm::record(c.width, c.height, c.pixels);
    ASSERT_GE(r.size(), 6u);
    const uint32_t length = r[0] | r[1] << 8;
    EXPECT_EQ(length, r.size() - 2);
    std::unique_ptr<fastgraf::TBitMap, void (*)(fastgraf::PBitMap)> map(
        fastgraf::AllocateBitmap(uint16_t(c.width), uint16_t(c.height)), fastgraf::FreeBitmap);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(fastgraf::decompressBitmap(r.data() + 2, length, map.get()));
    EXPECT_EQ(std::vector<uint8_t>(map->map, map->map + c.pixels.size()), c.pixels);
  }
}

TEST_F(Balls, TwentyEightSpheresLargestFirst) {
  ASSERT_EQ(sprites.size(), 28u);
  for (int k = 1; k <= 28; ++k) {
    SCOPED_TRACE("blob " + std::to_string(k));
    const Sprite& s = blob(k);
    const int d = 2 * k - 1, c = k - 1;
    ASSERT_EQ(s.width, d);
    ASSERT_EQ(s.height, d);
    for (int v : s.pixels) ASSERT_LE(v, 15);
    EXPECT_GE(s.at(c, c), 1);  // the centre is ball
    // Round: the middle row and column are ball from edge to edge, and the
    // ball is symmetric about both diagonals in its outline.
    for (int i = 0; i < d; ++i) {
      EXPECT_NE(s.at(i, c), 0);
      EXPECT_NE(s.at(c, i), 0);
      for (int j = 0; j < d; ++j) EXPECT_EQ(s.at(i, j) != 0, s.at(d - 1 - i, d - 1 - j) != 0);
    }
    if (k >= 3) {
      EXPECT_EQ(s.at(0, 0), 0);  // corners are outside
      EXPECT_EQ(s.at(d - 1, d - 1), 0);
    }
  }
}

TEST_F(Balls, LitFromTheUpperLeft) {
  for (int k = 4; k <= 28; ++k) {
    SCOPED_TRACE("blob " + std::to_string(k));
    const Sprite& s = blob(k);
    const int c = k - 1, q = c / 2;
    EXPECT_GT(s.at(c - q, c - q), s.at(c + q, c + q));
    EXPECT_GT(s.at(c - q, c - q), s.at(c, c + c));  // brighter than the bottom rim
    std::set<int> values(s.pixels.begin(), s.pixels.end());
    EXPECT_GE(values.size(), k >= 10 ? 12u : 4u) << "too few shades";
  }
  std::set<int> all(blob(28).pixels.begin(), blob(28).pixels.end());
  EXPECT_EQ(all.size(), 16u);  // 0 and every shade 1..15 on the largest ball
}

TEST_F(Balls, PaletteHoldsTextColoursAndRamps) {
  ASSERT_EQ(palette.size(), 768u);
  for (char byte : palette) ASSERT_LE(uint8_t(byte), 63);
  // Bond colours read as light grey, red, blue, amber and cyan on black.
  struct Colour {
    int index, r, g, b;
  };
  for (Colour c : {Colour{0, 0, 0, 0},
                   {7, 48, 48, 48},
                   {4, 63, 24, 24},
                   {1, 24, 40, 63},
                   {6, 63, 42, 8},
                   {11, 21, 63, 63},
                   {15, 63, 63, 63}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(dac(c.index, 0), c.r);
    EXPECT_EQ(dac(c.index, 1), c.g);
    EXPECT_EQ(dac(c.index, 2), c.b);
  }
  for (int offset = 16; offset <= 240; offset += 16) {
    SCOPED_TRACE("ramp " + std::to_string(offset));
    EXPECT_GT(brightness(offset + 1), 0);  // the rim is not black
    for (int v = 2; v <= 15; ++v)
      EXPECT_GE(brightness(offset + v), brightness(offset + v - 1)) << v;
    EXPECT_GT(brightness(offset + 15), brightness(offset + 8));
  }
  // The element colours: hydrogen white, oxygen red, nitrogen blue.
  EXPECT_GT(dac(16 + 11, 0), 40);
  EXPECT_GT(dac(16 + 11, 2), 40);
  EXPECT_GT(dac(64 + 11, 0), 2 * dac(64 + 11, 1));
  EXPECT_GT(dac(48 + 11, 2), 2 * dac(48 + 11, 0));
}

}  // namespace
