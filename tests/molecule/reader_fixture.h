// A booted PC with a fresh current directory for the reader tests, and a
// host that answers every wait for a key, noting what the red status line
// said at that moment.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/dos/dirsearch.h"
#include "pc/machine.h"
#include "pc/testing/answering_host.h"
#include "pc/testing/test_host.h"

namespace moltest {

inline std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

class ReaderTest : public ::testing::Test {
 protected:
  pc::testing::AnsweringHost host;
  pc::testing::TempDir dir;
  bool loaded = false;
  molecule::ReadResult last;  // what the last read made of its file

  void SetUp() override {
    pc::boot(pc::Settings{}, host);
    ASSERT_EQ(pc::dos::chdir(dir.dos()), 0);
  }
  void TearDown() override {
    release();
    pc::power_off();
  }
  void release() {
    if (loaded) molecule::delete_pointerlist();
    loaded = false;
  }

  // Writes `content` as the file `name` and reads it with `reader`.
  bool read(molecule::ReadResult (*reader)(std::string_view), std::string_view name,
            std::string_view content) {
    release();
    host.shown.clear();
    dir.write(name, content);
    last = reader(name);
    loaded = last.read;
    return loaded;
  }
  bool read_mol(std::string_view content) {
    return read(molecule::lies_ein_mol, "TEST.MOL", content);
  }
  bool read_dat(std::string_view content) {
    return read(molecule::lies_ein_dat, "TEST.DAT", content);
  }

  // Why the last read refused its file ("" when it did not).
  std::string message() const {
    EXPECT_TRUE(host.shown.empty()) << "a reader shows nothing itself";
    return last.refusal;
  }

  static molecule::tatom& atom(int i) { return *molecule::Patom[i]; }
  // The number of atom `p` in the atom list, 0 when it is none of them.
  static int number_of(molecule::ptatom p) {
    for (int i = 1; i <= molecule::atomzahl; ++i)
      if (molecule::Patom[i] == p) return i;
    return 0;
  }
};

}  // namespace moltest
