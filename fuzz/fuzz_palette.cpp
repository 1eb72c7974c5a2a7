// Feeds arbitrary files to the palette loader and loads what it gives into
// the colour table, on a PC booted once. A file shorter than a palette
// ends the program with a run-time error, which is caught here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fastgraf/fastgraf.h"
#include "fuzz/fuzz_pc.h"
#include "pc/vga/scanout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpc::put_file("FUZZ.PAL", data, size);

  fastgraf::TPalette pal = {};
  bool loaded = false;
  try {
    loaded = fastgraf::LoadPalette(pal, fuzzpc::folder->dos() + "\\FUZZ");
  } catch (const pc::Exit&) {
    if (size >= 768) __builtin_trap();  // only a short file is fatal
    return 0;
  }
  if (!loaded || size < 768 || std::memcmp(pal, data, 768) != 0) __builtin_trap();
  fastgraf::SetAllPalette(pal);
  uint8_t rgb[3];
  pc::vga::dac_entry(255, rgb);
  return 0;
}
