// A molecule file that cannot be opened is refused with the reason, in the
// words of the status line, and nothing is loaded; the program goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/testing/permissions.h"
#include "reader_fixture.h"

namespace {

using moltest::ReaderTest;

using Reader = molecule::ReadResult (*)(std::string_view);

struct Case {
  const char* what;
  const char* name;
  const char* reason;
};

class OpenRefusal : public ReaderTest {
 protected:
  // Both readers refuse the entry `name` with "cannot open NAME: reason".
  void expect_refused(const Case& c) {
    for (Reader reader : {Reader(molecule::lies_ein_mol), Reader(molecule::lies_ein_dat)}) {
      molecule::atomzahl = 7;
      const molecule::ReadResult result = reader(c.name);
      EXPECT_FALSE(result.read) << c.what;
      EXPECT_EQ(result.refusal, std::string("cannot open ") + c.name + ": " + c.reason) << c.what;
      EXPECT_TRUE(result.not_opened) << c.what;
      EXPECT_TRUE(host.shown.empty()) << "a reader shows nothing itself";
      EXPECT_EQ(molecule::atomzahl, 7) << "nothing was allocated";
    }
    molecule::atomzahl = 0;
  }
};

TEST_F(OpenRefusal, EntriesThatAreNoReadableFile) {
  dir.mkdir("SUBDIR.DAT");
  dir.write("GONE.DAT", "chemical_name(x).\r\n");
  std::remove((dir.path + "/GONE.DAT").c_str());
  ASSERT_EQ(symlink((dir.path + "/nowhere").c_str(), (dir.path + "/DANGLING.DAT").c_str()), 0);
  const Case cases[] = {
      {"a directory listed like a file", "SUBDIR.DAT", "a directory"},
      {"a file deleted after the list was drawn", "GONE.DAT", "not found"},
      {"a link to nothing", "DANGLING.DAT", "not found"},
      {"a directory on the way that is missing", "NODIR\\X.DAT", "path not found"},
  };
  for (const Case& c : cases) expect_refused(c);
}

TEST_F(OpenRefusal, AFileReplacedByADirectory) {
  dir.write("WATER.DAT", "chemical_name(water).\r\n");
  std::remove((dir.path + "/WATER.DAT").c_str());
  dir.mkdir("WATER.DAT");
  expect_refused({"replaced by a directory", "WATER.DAT", "a directory"});
}

TEST_F(OpenRefusal, AFileWithoutReadPermission) {
  const pc::testing::PermissionsHold hold;
  if (!hold.holds()) GTEST_SKIP() << "this process reads past access bits";
  const std::string path = dir.write("LOCKED.DAT", "chemical_name(x).\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  expect_refused({"no read permission", "LOCKED.DAT", "access denied"});
}

// After a refused open the next file reads as usual: no handle is lost.
TEST_F(OpenRefusal, LeavesNoHandleBehind) {
  dir.mkdir("SUBDIR.MOL");
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(molecule::lies_ein_mol("SUBDIR.MOL").read);
  ASSERT_TRUE(read_mol("    1 ATOMS,     0 BONDS\r\n    1 C        1.000    2.000    3.000\r\n"));
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(last.not_opened);
}

}  // namespace
