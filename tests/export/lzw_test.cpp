// The GIF compressor against giflib's own reader: whatever the pixels (long
// runs, noise that fills the string table again and again, one pixel),
// they decode to themselves.
#include "frontend/export/lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// An in-memory file that giflib first writes and then reads: to_memory only appends to bytes and
// from_memory only advances read_at, so one object serves both passes without a rewind.
struct Memory {
  std::vector<uint8_t> bytes;
  size_t read_at = 0;
};

int to_memory(GifFileType* gif, const GifByteType* data, int n) {
  auto& m = *static_cast<Memory*>(gif->UserData);
  m.bytes.insert(m.bytes.end(), data, data + n);
  return n;
}

int from_memory(GifFileType* gif, GifByteType* data, int n) {
  auto& m = *static_cast<Memory*>(gif->UserData);
  // Clamped to what is left, so a read past the end gives a short count, down to 0, instead of
  // running off the vector.
  const size_t count = std::min(size_t(n), m.bytes.size() - m.read_at);
  std::memcpy(data, m.bytes.data() + m.read_at, count);
  m.read_at += count;
  return int(count);
}

// A one-image GIF of `pixels` (width x height) made of the compressor's
// blocks, decoded again by giflib.
std::vector<uint8_t> round_trip(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<uint8_t> codes;
  frontend::exporting::lzw_compress(pixels.data(), pixels.size(), codes);
  Memory file;
  int error = 0;
  GifFileType* out = EGifOpen(&file, to_memory, &error);
  // The colours can all stay black because the test compares palette indices; 256 entries make
  // every byte value a valid index.
  GifColorType colours[256] = {};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = out != nullptr && EGifPutScreenDesc(out, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(out, 0, 0, width, height, false, nullptr) == GIF_OK;
  // Each block is a length byte and that many data bytes, so a block at 0 with length 255 puts the
  // next at 256.
  for (size_t at = 0; ok && at < codes.size(); at += size_t(codes[at]) + 1)
    ok = (at == 0 ? EGifPutCode(out, 8, &codes[at]) : EGifPutCodeNext(out, &codes[at])) == GIF_OK;
  // The null block writes the zero length that ends the image data.
  ok = ok && EGifPutCodeNext(out, nullptr) == GIF_OK;
  // Closing writes the GIF trailer, so it has to come before the bytes are read back.
  EGifCloseFile(out, &error);
  GifFreeMapObject(map);
  // Empty stands for failure and cannot pass for a result, as every case has at least one pixel.
  if (!ok) return {};
  GifFileType* in = DGifOpen(&file, from_memory, &error);
  if (in == nullptr) return {};
  std::vector<uint8_t> decoded;
  if (DGifSlurp(in) == GIF_OK && in->ImageCount == 1)
    decoded.assign(in->SavedImages[0].RasterBits,
                   in->SavedImages[0].RasterBits + size_t(width) * size_t(height));
  DGifCloseFile(in, &error);
  return decoded;
}

TEST(Lzw, EveryKindOfPictureDecodesToItself) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  struct Case {
    const char* what;
    int width, height;
    std::function<uint8_t(int x, int y)> pixel;
  };
  const Case cases[] = {
      {"one pixel", 1, 1, [](int, int) { return uint8_t(200); }},
      {"all black", 640, 480, [](int, int) { return uint8_t(0); }},
      {"noise of 256 colours", 640, 480, [&](int, int) { return uint8_t(random()); }},
      {"noise of 4 colours", 333, 211, [&](int, int) { return uint8_t(random() % 4); }},
      {"stripes", 800, 600, [](int x, int y) { return uint8_t((x / 7 + y / 3) % 256); }},
      {"a ramp of every colour", 256, 3, [](int x, int) { return uint8_t(x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.push_back(c.pixel(x, y));
    EXPECT_EQ(round_trip(pixels, c.width, c.height), pixels);
  }
}

}  // namespace
