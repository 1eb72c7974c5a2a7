#include <cstdlib>

#include "fastgraf/fastgraf.h"

namespace fastgraf {

uint16_t BitmapSize(uint16_t b, uint16_t h) { return uint16_t(b * h + 4); }

PBitMap AllocateBitmap(uint16_t b, uint16_t h) {
  // Only the header and b x h pixels are allocated, never the full record.
  auto* bitmap = static_cast<PBitMap>(std::malloc(uint32_t(b) * h + 4));
  if (bitmap == nullptr) return nullptr;
  bitmap->b = b;
  bitmap->h = h;
  return bitmap;
}

void FreeBitmap(PBitMap bitmap) { std::free(bitmap); }

}  // namespace fastgraf
