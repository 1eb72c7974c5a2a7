// Bitmaps, the run-length coded BTM file and the palette file.
//
// BTM record: L (word, bytes that follow), width (word), height (word),
// L - 4 bytes of stream. Stream codes: 00h-7Fh one pixel of that colour;
// 80h-FFh c followed by v: (c - 80h) + 1 pixels of colour v.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fastgraf/fastgraf.h"
#include "fastgraf/hw/ports.h"
#include "pc/dos/errors.h"

namespace fastgraf {

namespace {

constexpr uint32_t most_pixels = 64001;
constexpr uint32_t palette_bytes = 768;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

uint16_t BitmapSize(uint16_t b, uint16_t h) { return uint16_t(b * h + 4); }

PBitMap AllocateBitmap(uint16_t b, uint16_t h) {
  // Sized in 32 bits: a 16-bit size would wrap for large bitmaps and leave
  // too little room for their pixels.
  auto* bitmap = static_cast<PBitMap>(std::malloc(uint32_t(b) * h + 4));
  if (bitmap == nullptr) return nullptr;
  bitmap->b = b;
  bitmap->h = h;
  return bitmap;
}

void FreeBitmap(PBitMap bitmap) { std::free(bitmap); }

bool decompressBitmap(const uint8_t* coded, uint32_t coded_size, PBitMap bitmap) {
  if (coded == nullptr || bitmap == nullptr || coded_size < 4) return false;
  const uint16_t width = Word(coded), height = Word(coded + 2);
  const uint32_t n = uint32_t(width) * height;
  if (n > most_pixels) return false;
  bitmap->b = width;
  bitmap->h = height;
  const uint8_t* stream = coded + 4;
  const uint32_t stream_size = coded_size - 4;
  uint32_t i = 0, j = 0;
  while (j < n) {
    if (i >= stream_size) return false;  // the stream ends before the last pixel
    const uint8_t c = stream[i];
    if (c >= 128) {
      if (i + 1 >= stream_size) return false;  // the run's colour lies past the record
      const uint32_t count = uint32_t(c - 128) + 1;
      if (count > n - j) return false;  // the run passes the last pixel
      std::memset(bitmap->map + j, stream[i + 1], count);
      j += count;
      i += 2;
    } else {
      bitmap->map[j++] = c;
      ++i;
    }
  }
  return true;
}

bool LoadPalette(TPalette& pal, std::string_view name) {
  pc::dos::File f;
  if (pc::dos::open_read(f, std::string(name) + ".pal") != pc::dos::ok) return false;
  TPalette record;
  uint32_t got = 0;
  uint16_t error = pc::dos::read(f, record, palette_bytes, got);
  if (error == pc::dos::ok && got < palette_bytes) error = pc::dos::disk_read_error;
  if (error != pc::dos::ok) {
    pc::dos::close(f);
    pc::dos::halt(error);
  }
  pc::dos::check(pc::dos::close(f));
  std::memcpy(pal, record, palette_bytes);
  return true;
}

// The colour table from entry 0 on; the index moves on after each blue.
// Nothing on this machine interrupts a run of port writes.
void SetAllPalette(const TPalette& pal) {
  PortOut(dac_write_index, 0);
  for (uint32_t i = 0; i < palette_bytes; ++i) PortOut(dac_data, pal[i]);
}

bool OpenBTM(pc::dos::File& f, std::string_view name) {
  return pc::dos::open_read(f, std::string(name) + ".btm") == pc::dos::ok;
}

PBitMap LoadBitmapBTM(pc::dos::File& f) {
  uint8_t length[2];
  uint32_t got = 0;
  if (pc::dos::read(f, length, 2, got) != pc::dos::ok || got != 2) return nullptr;
  const uint16_t record_size = Word(length);
  auto* buffer = static_cast<uint8_t*>(std::malloc(record_size ? record_size : 1));
  if (buffer == nullptr) pc::dos::halt(pc::dos::heap_overflow);
  PBitMap result = nullptr;
  if (pc::dos::read(f, buffer, record_size, got) == pc::dos::ok && got == record_size &&
      record_size >= 4 && uint32_t(Word(buffer)) * Word(buffer + 2) <= most_pixels) {
    result = AllocateBitmap(Word(buffer), Word(buffer + 2));
    if (result != nullptr && !decompressBitmap(buffer, record_size, result)) {
      FreeBitmap(result);
      result = nullptr;
    }
  }
  std::free(buffer);
  return result;
}

void CloseBTM(pc::dos::File& f) { pc::dos::check(pc::dos::close(f)); }

}  // namespace fastgraf
