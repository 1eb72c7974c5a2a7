// Feeds arbitrary files to the element table reader on a PC booted once.
#include "fuzz/fuzz_pc.h"
#include "molecule/elements.h"
#include "molecule/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpc::put_file("KALOSKOP.TAB", data, size);
  molecule::read_perisys();
  molecule::free_perisys();
  return 0;
}
