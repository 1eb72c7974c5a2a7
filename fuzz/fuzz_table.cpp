// Feeds arbitrary files to the element table reader on a PC booted once.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "molecule/elements.h"
#include "molecule/model.h"
#include "pc/dos/dirsearch.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

// Answers every wait for a key, so that a status line always returns.
class AnsweringHost : public pc::testing::TestHost {
 public:
  void wait(pc::Wait kind, uint64_t until_us) override {
    if ((kind == pc::Wait::key || kind == pc::Wait::poll) && queued() == 0) key('x');
    deadline_us = clock_us + 3'600'000'000ull;
    TestHost::wait(kind, until_us);
  }
};

AnsweringHost* host;
pc::testing::TempDir* dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host = new AnsweringHost;
  dir = new pc::testing::TempDir;
  pc::boot(pc::Settings{}, *host);
  if (pc::dos::chdir(dir->dos()) != 0) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(dir->path + "/KALOSKOP.TAB", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  molecule::read_perisys();
  molecule::free_perisys();
  return 0;
}
