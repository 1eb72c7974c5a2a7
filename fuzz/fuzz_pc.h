// What every reader fuzzer shares: a PC booted once, whose key waits are
// always answered (so a status line returns), in a folder of its own that
// is the current directory, and a way to put the input there as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pc/dos/dirsearch.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace fuzzpc {

class AnsweringHost : public pc::testing::TestHost {
 public:
  void wait(pc::Wait kind, uint64_t until_us) override {
    if ((kind == pc::Wait::key || kind == pc::Wait::poll) && queued() == 0) key('x');
    deadline_us = clock_us + 3'600'000'000ull;
    TestHost::wait(kind, until_us);
  }
};

inline AnsweringHost* host = nullptr;
inline pc::testing::TempDir* folder = nullptr;

inline void boot_once() {
  host = new AnsweringHost;
  folder = new pc::testing::TempDir;
  // libFuzzer ends by exit(): the folder goes then, with what is in it.
  std::atexit([] { delete folder; });
  pc::boot(pc::Settings{}, *host);
  if (pc::dos::chdir(folder->dos()) != 0) __builtin_trap();
}

// Writes the input as `name` in the fuzzing folder; what the last input
// wrote to standard output is forgotten.
inline void put_file(const std::string& name, const uint8_t* data, size_t size) {
  host->out.clear();
  std::ofstream out(folder->path + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzzpc
