// A file the front end presents in place of a host file, and the program's
// path it names: what a start with a prepared options record relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

using pc::testing::TempDir;
namespace dos = pc::dos;

// Reads a whole file through the DOS calls. The size is asked first to make the buffer, and the
// result is cut to the count really read. A failed open returns early with its error number, with
// nothing to close.
std::string read_all(std::string_view path, uint16_t& error) {
  dos::File f;
  error = dos::open_read(f, path);
  if (error != 0) return "";
  uint32_t size = 0;
  dos::size(f, size);
  std::string text(size, '\0');
  uint32_t got = 0;
  dos::read(f, text.data(), size, got);
  dos::close(f);
  return text.substr(0, got);
}

class Presented : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dos::chdir(dir.dos()), 0); }
  pc::testing::Booted machine;
  TempDir dir;
};

TEST_F(Presented, ReadsGiveThePresentedContentUnderAnyCaseWithoutAHostFile) {
  // The length is given because the content holds a zero byte; the literal alone would end after
  // "rec".
  dos::present_file(dir.path + "/kaloskop.cfg", std::string("rec\0ord", 7));
  for (const std::string& name :
       std::vector<std::string>{"kaloskop.cfg", "KALOSKOP.CFG", dir.dos() + "\\Kaloskop.Cfg"}) {
    // Starts at 1 so that the 0 checked below must come from the open.
    uint16_t error = 1;
    EXPECT_EQ(read_all(name, error), std::string("rec\0ord", 7)) << name;
    EXPECT_EQ(error, 0) << name;
  }
  EXPECT_EQ(dir.read("kaloskop.cfg"), "");
  // Another name of the folder, and the same name elsewhere, are the host's.
  uint16_t error = 0;
  read_all("other.cfg", error);
  EXPECT_EQ(error, dos::file_not_found);
  dir.mkdir("SUB");
  read_all("SUB\\kaloskop.cfg", error);
  EXPECT_EQ(error, dos::file_not_found);
}

TEST_F(Presented, HidesTheHostFileUntilTheProgramWritesTheName) {
  dir.write("kaloskop.cfg", "saved");
  struct Case {
    const char* what;
    void (*write)();
    std::string after;  // what a read gives then
  };
  // Both ways of writing the name must end the presentation: replacing it by a rename, and
  // creating it directly.
  const Case cases[] = {
      {"a save renamed over it",
       [] {
         dos::File f;
         // A fatal assertion in a lambda leaves only the lambda, so the loop below still goes on
         // to its own checks.
         ASSERT_EQ(dos::create(f, "KALOSKOP.NEW"), 0);
         ASSERT_EQ(dos::write(f, "new", 3), 0);
         ASSERT_EQ(dos::close(f), 0);
         ASSERT_EQ(dos::rename("KALOSKOP.NEW", "kaloskop.cfg"), 0);
       },
       "new"},
      {"created anew",
       [] {
         dos::File f;
         ASSERT_EQ(dos::create(f, "KALOSKOP.CFG"), 0);
         ASSERT_EQ(dos::write(f, "made", 4), 0);
         ASSERT_EQ(dos::close(f), 0);
       },
       "made"},
  };
  for (const Case& c : cases) {
    // Presented again for each case. In the second one the host file already holds "new", and the
    // read must still give "shown".
    dos::present_file(dir.path + "/kaloskop.cfg", "shown");
    uint16_t error = 0;
    EXPECT_EQ(read_all("kaloskop.cfg", error), "shown") << c.what;
    c.write();
    EXPECT_EQ(read_all("kaloskop.cfg", error), c.after) << c.what;
    EXPECT_EQ(dir.read("kaloskop.cfg"), c.after) << c.what;
  }
  dos::present_file(dir.path + "/kaloskop.cfg", "shown");
  // Erasing removes the presented content along with the host file that the last case left behind;
  // neither may reappear.
  EXPECT_EQ(dos::erase("kaloskop.cfg"), 0);
  uint16_t error = 0;
  read_all("kaloskop.cfg", error);
  EXPECT_EQ(error, dos::file_not_found) << "erased";
}

TEST_F(Presented, APowerOnForgetsThePresentedFileAndTheProgramPath) {
  const std::string real = dos::program_path();
  dos::present_file(dir.path + "/kaloskop.cfg", "shown");
  dos::set_program_host_path(dir.path + "/kaloskop");
  EXPECT_EQ(dos::program_path(), dir.dos() + "\\kaloskop");
  EXPECT_NE(dos::program_path(), real);
  // Boots while the first machine object still exists: the boot itself has to drop the presented
  // file and the set path.
  pc::testing::Booted again;
  // Set again so that the relative name below is looked up in the folder where the file was
  // presented.
  ASSERT_EQ(dos::chdir(dir.dos()), 0);
  EXPECT_EQ(dos::program_path(), real);
  uint16_t error = 0;
  read_all("kaloskop.cfg", error);
  EXPECT_EQ(error, dos::file_not_found);
}

}  // namespace
