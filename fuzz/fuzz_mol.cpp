// Feeds arbitrary files to the "*.mol" reader on a PC booted once and checks
// what it leaves.
#include "fuzz/fuzz_model.h"
#include "fuzz/fuzz_pc.h"
#include "molecule/model.h"
#include "molecule/readers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzpc::put_file("FUZZ.MOL", data, size);
  const molecule::ReadResult result = molecule::lies_ein_mol("FUZZ.MOL");
  fuzzpc::check_read(result);
  if (result.read) molecule::delete_pointerlist();
  return 0;
}
