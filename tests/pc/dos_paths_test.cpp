// The DOS form of host paths whose names hold characters that separate
// names in DOS paths: the form must enter the same directory again.
#include <gtest/gtest.h>

#include <string>

#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"
#include "pc/dos/names.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

using pc::testing::TempDir;
namespace dos = pc::dos;

class DosPaths : public ::testing::TestWithParam<const char*> {
 protected:
  pc::testing::Booted pc;
  TempDir dir;
};

TEST_P(DosPaths, BackslashInAHostNameStaysInItsName) {
  const std::string folder = dir.mkdir(GetParam());
  dir.write(std::string(GetParam()) + "/INSIDE.TXT", "inside");
  const std::string dos_form = dos::dos_path(folder);
  // The name with a backslash shows as one alias, not as two names.
  const size_t last = dos_form.rfind('\\');
  EXPECT_EQ(dos_form.substr(0, last), dir.dos());
  EXPECT_TRUE(dos::valid_83(dos_form.substr(last + 1))) << dos_form;

  ASSERT_EQ(dos::chdir(dos_form), 0) << dos_form;
  EXPECT_EQ(dos::current_host_dir(), folder);
  const std::string back = dos::getdir();
  ASSERT_EQ(dos::chdir("C:\\"), 0);
  ASSERT_EQ(dos::chdir(back), 0) << back;
  EXPECT_EQ(dos::current_host_dir(), folder);

  dos::File f;
  ASSERT_EQ(dos::open_read(f, back + "\\INSIDE.TXT"), 0);
  char text[16];
  uint32_t got = 0;
  EXPECT_EQ(dos::read(f, text, sizeof text, got), 0);
  EXPECT_EQ(std::string(text, got), "inside");
  dos::close(f);
}

INSTANTIATE_TEST_SUITE_P(Names, DosPaths,
                         ::testing::Values("a\\b", "\\lead", "trail\\", "x\\y\\z", "c:\\mols"));

}  // namespace
