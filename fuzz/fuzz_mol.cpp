// Feeds arbitrary files to the "*.mol" reader on a PC booted once.
#include "fuzz/fuzz_pc.h"
#include "molecule/readers.h"
#include "molecule/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpc::put_file("FUZZ.MOL", data, size);
  if (molecule::lies_ein_mol("FUZZ.MOL")) molecule::delete_pointerlist();
  return 0;
}
