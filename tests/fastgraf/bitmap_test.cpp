/*
 * Checks how the driver decodes run-length coded bitmaps, sizes and allocates them, reads them one
 * by one from a BTM file, and moves palettes between files, memory and the colour table. Small
 * helpers build records byte by byte, so that a test can break a length word or a stream on
 * purpose. The decoder is first called directly on a record without its length word, then through
 * the file loader, which needs that word to find the next record. Fatal errors arrive as a thrown
 * pc::Exit whose status the tests compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pc/dos/files.h"
#include "tools/btm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record without its length word: width, height, stream.
Bytes Coded(uint16_t b, uint16_t h, const Bytes& stream) {
  // Width and height are 16-bit words, low byte first, so the stream starts at byte 4.
  Bytes r(4 + stream.size());
  r[0] = uint8_t(b);
  r[1] = uint8_t(b >> 8);
  r[2] = uint8_t(h);
  r[3] = uint8_t(h >> 8);
  std::copy(stream.begin(), stream.end(), r.begin() + 4);
  return r;
}

// The record as the file holds it, with `length` overriding its length word.
std::string Record(const Bytes& coded, std::optional<uint16_t> length = std::nullopt) {
  // The length counts what follows it: four bytes of sizes plus the stream. A 2 x 2 record with a
  // four-byte stream gets 8, stored as 08 00.
  const uint16_t l = length.value_or(uint16_t(coded.size()));
  std::string s = {char(l & 0xFF), char(l >> 8)};
  s.append(coded.begin(), coded.end());
  return s;
}

Bytes Pixels(fastgraf::PBitMap bm) { return Bytes(bm->map, bm->map + uint32_t(bm->b) * bm->h); }

// One record for the decoder and the pixels it must give; an empty Bytes is a valid bitmap without
// pixels, unlike nullopt.
struct DecodeCase {
  const char* what;
  uint16_t b, h;
  Bytes stream;
  std::optional<Bytes> pixels;  // nothing: the record is rejected
};

TEST(Bitmaps, DecodesRunsAndRejectsBrokenStreams) {
  // FFh stands for a run of 128, so 500 runs give 64000 pixels and the single 22h makes 64001, the
  // largest count accepted.
  Bytes full(64001, 0);
  Bytes full_stream;
  for (int i = 0; i < 500; ++i) full_stream.insert(full_stream.end(), {0xFF, 0x11});
  full_stream.push_back(0x22);
  for (int i = 0; i < 64000; ++i) full[i] = 0x11;
  full[64000] = 0x22;
  // A stream byte below 80h is a pixel; one with the top bit set repeats the next byte, low seven
  // bits plus one times. So 03 85 07 80 C8 is one 3, six 7s and one 200, which needs a run of one
  // because its own top bit is set. In the rejected cases 84h asks for five pixels where four fit,
  // 253 x 253 is 64009, and 256 x 256 would come to 0 in 16 bits.
  const DecodeCase cases[] = {
      {"single pixels and runs",
       1,
       8,
       {0x03, 0x85, 0x07, 0x80, 0xC8},
       Bytes{3, 7, 7, 7, 7, 7, 7, 200}},
      {"run of zeros", 2, 2, {0x81, 0x00, 0x05, 0x00}, Bytes{0, 0, 5, 0}},
      {"empty bitmap", 0, 0, {}, Bytes{}},
      {"longest run", 16, 8, {0xFF, 0x90}, Bytes(128, 0x90)},
      {"largest bitmap", 1, 64001, full_stream, full},
      {"bytes after the last pixel", 1, 1, {0x05, 0x09}, Bytes{5}},
      {"stream ends early", 2, 2, {0x81, 0x00}, std::nullopt},
      {"no stream", 3, 1, {}, std::nullopt},
      {"run past the last pixel", 2, 2, {0x84, 0x07}, std::nullopt},
      {"run past the last pixel after some", 2, 2, {0x01, 0x83, 0x07}, std::nullopt},
      {"run colour past the record", 2, 1, {0x05, 0x80}, std::nullopt},
      {"more than 64001 pixels", 253, 253, {0xFF, 0x01}, std::nullopt},
      {"16-bit product wraps", 256, 256, {}, std::nullopt},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes coded = Coded(c.b, c.h, c.stream);
    // Sized as the record claims (room for at least one pixel to write into).
    const uint32_t n = uint32_t(c.b) * c.h;
    // The product is taken in 32 bits, so 256 x 256 counts as 65536 and gets the 1 x 1 stand-by
    // like the other oversized case.
    fastgraf::PBitMap bm = fastgraf::AllocateBitmap(n <= 64001 ? c.b : 1, n <= 64001 ? c.h : 1);
    ASSERT_NE(bm, nullptr);
    const bool ok = fastgraf::decompressBitmap(coded.data(), uint32_t(coded.size()), bm);
    EXPECT_EQ(ok, c.pixels.has_value());
    if (ok) {
      EXPECT_EQ(bm->b, c.b);
      EXPECT_EQ(bm->h, c.h);
      EXPECT_EQ(Pixels(bm), *c.pixels);
    }
    fastgraf::FreeBitmap(bm);
  }
  // Three bytes cannot hold the four-byte width and height.
  const uint8_t short_record[3] = {1, 0, 1};
  fastgraf::PBitMap bm = fastgraf::AllocateBitmap(1, 1);
  EXPECT_FALSE(fastgraf::decompressBitmap(short_record, 3, bm));
  fastgraf::FreeBitmap(bm);
}

TEST(Bitmaps, SizesAndAllocation) {
  // The size is width times height plus four bytes for the two words: 16 x 16 gives 256 + 4. For
  // 256 x 256 the product wraps to 0 and only the 4 remains.
  EXPECT_EQ(fastgraf::BitmapSize(16, 16), 260);
  EXPECT_EQ(fastgraf::BitmapSize(1, 1), 5);
  EXPECT_EQ(fastgraf::BitmapSize(320, 200), 64004);
  EXPECT_EQ(fastgraf::BitmapSize(256, 256), 4);  // 16-bit arithmetic
  // The allocation itself holds every pixel, whatever the 16-bit size says.
  fastgraf::PBitMap bm = fastgraf::AllocateBitmap(300, 300);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->b, 300);
  EXPECT_EQ(bm->h, 300);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(bm) + offsetof(fastgraf::TBitMap, map);
  // 90000 pixels plus 4 would wrap to 24468 in 16 bits, so a block of that size would be overrun
  // here.
  for (uint32_t i = 0; i < 90000; ++i) pixels[i] = uint8_t(i);
  EXPECT_EQ(pixels[89999], uint8_t(89999));
  fastgraf::FreeBitmap(bm);
}

// Each test gets a newly booted machine and its own temporary folder, with DOS paths made by Name.
class Files : public ::testing::Test {
 protected:
  pc::testing::Booted machine{pc::testing::headless(pc::Adapter::et4000)};
  pc::testing::TempDir dir;
  std::string Name(const char* base) const { return dir.dos() + "\\" + base; }
};

TEST_F(Files, BtmFileOfRecordsGivesEachBitmapThenNull) {
  std::string file;
  std::vector<Bytes> pictures;
  for (int k = 1; k <= 27; ++k) {
    // Sizes grow from 1 x 1 to 53 x 27, and the widths stay odd.
    const uint16_t b = uint16_t(2 * k - 1), h = uint16_t(k);
    Bytes p(uint32_t(b) * h);
    // Zeros come in threes, and the other values run from 120 to 159, on both sides of 128, so
    // pixels that can stand alone and pixels that need a run both occur.
    for (uint32_t i = 0; i < p.size(); ++i)
      p[i] = uint8_t((i / 3) % 5 == 0 ? 0 : 120 + (i * k) % 40);
    pictures.push_back(p);
    const Bytes record = btm::record(b, h, p);
    file.append(record.begin(), record.end());
  }
  dir.write("BALLS.BTM", file);
  pc::dos::File f;
  // The name is given in lower case and without extension; the file is BALLS.BTM.
  ASSERT_TRUE(fastgraf::OpenBTM(f, Name("balls")));
  for (int k = 1; k <= 27; ++k) {
    SCOPED_TRACE(k);
    fastgraf::PBitMap bm = fastgraf::LoadBitmapBTM(f);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->b, 2 * k - 1);
    EXPECT_EQ(bm->h, k);
    EXPECT_EQ(Pixels(bm), pictures[k - 1]);
    fastgraf::FreeBitmap(bm);
  }
  // Asked twice, to show that the end of the file stays the end.
  EXPECT_EQ(fastgraf::LoadBitmapBTM(f), nullptr);
  EXPECT_EQ(fastgraf::LoadBitmapBTM(f), nullptr);
  fastgraf::CloseBTM(f);
  EXPECT_EQ(fastgraf::LoadBitmapBTM(f), nullptr);  // no longer open
}

// Good records stand between the broken ones, so a loader that lost its place after a rejection
// would fail on the next good one.
TEST_F(Files, BrokenRecordsGiveNullAndTheNextRecordStillLoads) {
  const Bytes good = Coded(2, 2, {0x81, 0x00, 0x05, 0x00});
  std::string file;
  file += Record(good);
  file += Record({0x01, 0x00}, 2);  // length word below 4
  file += Record(good);
  file += Record(Coded(2, 2, {0x84, 0x07}));  // run past the last pixel
  file += Record(good);
  file += Record(Coded(253, 253, {0xFF, 0x01}));  // too many pixels
  file += Record(good);
  file += Record({}, 0);                      // nothing at all
  file += Record(Coded(2, 2, {0x81, 0x00}));  // stream ends early
  file += Record(good);
  // Only 8 bytes follow a length of 40, so this record has to come last. The twelfth load, after
  // these eleven records, finds the end of the file.
  file += Record(good, 40);  // promises more than the file holds
  dir.write("BROKEN.BTM", file);
  pc::dos::File f;
  ASSERT_TRUE(fastgraf::OpenBTM(f, Name("BROKEN")));
  const bool expect_bitmap[] = {true, false, true,  false, true,  false,
                                true, false, false, true,  false, false};
  for (size_t i = 0; i < std::size(expect_bitmap); ++i) {
    SCOPED_TRACE(i);
    fastgraf::PBitMap bm = fastgraf::LoadBitmapBTM(f);
    EXPECT_EQ(bm != nullptr, expect_bitmap[i]);
    if (bm) {
      EXPECT_EQ(Pixels(bm), (Bytes{0, 0, 5, 0}));
    }
    // After a rejected record this call gets null.
    fastgraf::FreeBitmap(bm);
  }
  fastgraf::CloseBTM(f);
}

TEST_F(Files, MissingBtmFileAndClosingTwice) {
  pc::dos::File f;
  EXPECT_FALSE(fastgraf::OpenBTM(f, Name("NONE")));
  EXPECT_EQ(fastgraf::LoadBitmapBTM(f), nullptr);
  dir.write("ONE.BTM", Record(Coded(1, 1, {0x07})));
  ASSERT_TRUE(fastgraf::OpenBTM(f, Name("one")));
  fastgraf::CloseBTM(f);
  // No exit leaves -1, which cannot be mistaken for the expected status.
  int status = -1;
  try {
    fastgraf::CloseBTM(f);  // an error when closing is fatal
  } catch (const pc::Exit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, pc::dos::file_not_open);
}

// Values stay within 0 to 63 and depend on the position alone, so a longer file starts with the
// same 768 bytes as a shorter one.
std::string PaletteBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 3) % 64);
  return s;
}

TEST_F(Files, PaletteFiles) {
  fastgraf::TPalette pal;
  std::memset(pal, 0x3F, sizeof pal);
  EXPECT_FALSE(fastgraf::LoadPalette(pal, Name("NOPAL")));
  for (uint8_t v : pal) ASSERT_EQ(v, 0x3F);  // unchanged
  // Bytes after the first 768 must not matter.
  for (size_t size : {768u, 769u, 2000u}) {
    SCOPED_TRACE(size);
    dir.write("COLOURS.PAL", PaletteBytes(size));
    std::memset(pal, 0, sizeof pal);
    EXPECT_TRUE(fastgraf::LoadPalette(pal, Name("colours")));
    const std::string want = PaletteBytes(768);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(pal[i], uint8_t(want[i])) << i;
  }
}

// One byte short of 256 colours of three bytes. The file's first byte is 0, so the 21h still in
// place shows that the palette was not touched there.
TEST_F(Files, ShortPaletteFileIsFatal) {
  dir.write("SHORT.PAL", PaletteBytes(767));
  fastgraf::TPalette pal;
  std::memset(pal, 0x21, sizeof pal);
  int status = -1;
  try {
    fastgraf::LoadPalette(pal, Name("SHORT"));
  } catch (const pc::Exit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 100);
  EXPECT_EQ(pal[0], 0x21);
  EXPECT_NE(machine.host.out.find("Runtime error 100"), std::string::npos);
}

TEST(Palette, ReachesTheColourTable) {
  fgtest::VesaEnv no_vesa(nullptr);
  fgtest::DriverPc m(pc::testing::headless(pc::Adapter::cirrus));
  ASSERT_TRUE(m.Start());
  ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
  fastgraf::TPalette pal;
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 11 + 5) % 64);
  fastgraf::SetAllPalette(pal);
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    pc::vga::dac_entry(uint8_t(i), rgb);
    ASSERT_EQ(rgb[0], pal[3 * i]) << i;
    ASSERT_EQ(rgb[1], pal[3 * i + 1]) << i;
    ASSERT_EQ(rgb[2], pal[3 * i + 2]) << i;
  }
  fastgraf::TPalette back;
  fastgraf::GetAllPalette(back);
  EXPECT_EQ(0, std::memcmp(back, pal, 768));

  fastgraf::SetRGBPalette(200, 1, 2, 3);
  uint8_t r = 0, g = 0, b = 0;
  fastgraf::GetRGBPalette(200, r, g, b);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 3);
  uint8_t rgb[3];
  pc::vga::dac_entry(201, rgb);
  // Colour 201 starts at byte 3 x 201 = 603.
  EXPECT_EQ(rgb[0], pal[603]);  // its neighbour kept its colour

  fastgraf::AllBlack();
  for (int i = 0; i < 256; ++i) {
    pc::vga::dac_entry(uint8_t(i), rgb);
    ASSERT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << i;
  }
}

}  // namespace
