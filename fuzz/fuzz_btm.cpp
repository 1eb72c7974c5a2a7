// Feeds arbitrary files to the BTM sprite loader, and the same bytes to
// the run-length decoder as one record, on a PC booted once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fastgraf/fastgraf.h"
#include "fuzz/fuzz_pc.h"
#include "pc/dos/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpc::put_file("FUZZ.BTM", data, size);
  pc::dos::File f;
  if (!fastgraf::OpenBTM(f, fuzzpc::folder->dos() + "\\fuzz")) __builtin_trap();
  // Every call takes at least the length word, so the loop ends.
  while (fastgraf::PBitMap bm = fastgraf::LoadBitmapBTM(f)) {
    volatile uint8_t last = uint32_t(bm->b) * bm->h ? bm->map[uint32_t(bm->b) * bm->h - 1] : 0;
    (void)last;
    fastgraf::FreeBitmap(bm);
  }
  fastgraf::CloseBTM(f);

  // The decoder on its own, into a bitmap of exactly the size the record claims.
  if (size >= 4) {
    const uint16_t b = uint16_t(data[0] | data[1] << 8), h = uint16_t(data[2] | data[3] << 8);
    if (uint32_t(b) * h <= 64001) {
      fastgraf::PBitMap bm = fastgraf::AllocateBitmap(b, h);
      if (bm) {
        fastgraf::decompressBitmap(data, uint32_t(size > 0xFFFF ? 0xFFFF : size), bm);
        fastgraf::FreeBitmap(bm);
      }
    }
  }
  return 0;
}
