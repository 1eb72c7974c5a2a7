/*
 * Exercises the DOS file layer against a real temporary directory on the host. DOS-style calls go
 * in, and the tests check the returned error number, then often look at the host file directly to
 * see what really happened. Calls report 0 for success and a DOS error number otherwise; only halt
 * and check turn an error into the end of the program. The fixture makes its directory the current
 * one, which is why most names are relative. The halt tests at the end use no fixture and also
 * cover a halt with no machine running.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/errors.h"
#include "pc/dos/files.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

using pc::testing::TempDir;
namespace dos = pc::dos;

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("DATA.BIN", "0123456789");
    dir.mkdir("SUB");
    dir.write("SUB/inner.dat", "inner");
    // Relative names in the tests resolve here; if this fails, the fatal assertion keeps the test
    // body from running.
    ASSERT_EQ(dos::chdir(dir.dos()), 0);
  }
  pc::testing::Booted machine;
  TempDir dir;
};

TEST_F(DosFiles, OpenErrorNumbers) {
  struct Case {
    std::string path;
    uint16_t error;
  };
  // Names match without regard to case, and both slashes separate them. "C:DATA.BIN" has no slash
  // after the drive, so it is relative to the current directory. Error 2 means the file is
  // missing, 3 that the path to it is, and 5 that access is denied.
  const Case cases[] = {
      {"DATA.BIN", 0},
      {"data.bin", 0},
      {"sub\\INNER.DAT", 0},
      {"SUB/inner.dat", 0},
      {".\\SUB\\..\\DATA.BIN", 0},
      {"C:DATA.BIN", 0},
      {"c:" + dir.dos().substr(2) + "\\data.bin", 0},
      {"NONE.BIN", 2},
      {"NOSUCH\\DATA.BIN", 3},
      {"DATA.BIN\\X", 3},   // a file is no directory
      {"D:\\DATA.BIN", 3},  // only drive C exists
      {"SUB", 5},           // a directory cannot be opened
      {"", 2},
      {"DATA.B?N", 2},  // no wildcards in an open
  };
  for (const Case& c : cases) {
    dos::File f;
    EXPECT_EQ(dos::open_read(f, c.path), c.error) << c.path;
    // A successful open must be closed to free its handle; a failed one must leave the handle at
    // -1.
    if (c.error == 0) EXPECT_EQ(dos::close(f), 0);
    else EXPECT_EQ(f.handle, -1);
  }
}

// Why an open failed, in the words of a status line.
TEST_F(DosFiles, OpenFailuresInWords) {
  struct Case {
    const char* path;
    const char* words;
  };
  const Case cases[] = {
      {"SUB", "a directory"},
      {"NOSUCH.DAT", "not found"},
      {"NODIR\\X.DAT", "path not found"},
      {"A:\\X.DAT", "path not found"},
  };
  // The same refusal can need different words: a directory gives the access error, yet the text
  // names the real cause, so open_failure takes the path as well as the number.
  for (const Case& c : cases) {
    dos::File f;
    const uint16_t error = dos::open_read(f, c.path);
    ASSERT_NE(error, 0) << c.path;
    EXPECT_EQ(dos::open_failure(c.path, error), c.words) << c.path;
  }
  EXPECT_EQ(dos::error_text(dos::disk_write_error), "disk write error");
  EXPECT_EQ(dos::error_text(dos::access_denied), "access denied");
  // A number without a text of its own falls back to the plain number.
  EXPECT_EQ(dos::error_text(77), "error 77");
}

TEST_F(DosFiles, CopyModeGivesTheAccessBitsOfAnotherFile) {
  const std::string from = dir.write("OLD.CFG", "old"), to = dir.write("NEW.CFG", "new");
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444), mode_t(0755)}) {
    ASSERT_EQ(chmod(from.c_str(), mode), 0);
    // Reset in each round to a mode that is not in the list, so a match below can only come from
    // copy_mode.
    ASSERT_EQ(chmod(to.c_str(), 0666), 0);
    EXPECT_EQ(dos::copy_mode("OLD.CFG", "new.cfg"), 0);
    struct stat st {};
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    // The mask strips the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_EQ(dos::copy_mode("NOSUCH.CFG", "NEW.CFG"), dos::file_not_found);
  EXPECT_EQ(dos::copy_mode("OLD.CFG", "NOSUCH.CFG"), dos::file_not_found);
  // A directory as the source counts as not found, unlike an open, which answers access denied.
  EXPECT_EQ(dos::copy_mode("SUB", "NEW.CFG"), dos::file_not_found);
}

TEST_F(DosFiles, BlockReadsSeekAndSize) {
  dos::File f;
  ASSERT_EQ(dos::open_read(f, "DATA.BIN"), 0);
  uint32_t bytes = 0;
  EXPECT_EQ(dos::size(f, bytes), 0);
  EXPECT_EQ(bytes, 10u);
  char buffer[16] = {};
  uint32_t got = 0;
  EXPECT_EQ(dos::read(f, buffer, 4, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Ten bytes less the four already read leave six. Reaching the end is no error: callers must
  // look at the count, which is 0 on the next read.
  EXPECT_EQ(dos::read(f, buffer, 16, got), 0);  // short at the end
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(dos::read(f, buffer, 16, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos::seek(f, 8), 0);
  EXPECT_EQ(dos::read(f, buffer, 16, got), 0);
  EXPECT_EQ(std::string(buffer, got), "89");
  EXPECT_EQ(dos::write(f, "x", 1), 5);  // opened for reading
  EXPECT_EQ(dos::close(f), 0);
  // The first close gave the handle up, so from here each call answers 103, file not open.
  EXPECT_EQ(dos::close(f), 103);
  EXPECT_EQ(dos::read(f, buffer, 1, got), 103);
  EXPECT_EQ(dos::size(f, bytes), 103);
  EXPECT_EQ(dos::seek(f, 0), 103);
}

TEST_F(DosFiles, HandlesTheMachineNeverGaveAreRefused) {
  dos::File stray;
  // A forged number that is valid on the host but was not handed out by an open. Passing it
  // through would write to, or close, the test program's own output.
  stray.handle = 1;  // the host's standard output
  EXPECT_EQ(dos::write(stray, "x", 1), 103);
  EXPECT_EQ(dos::close(stray), 103);
  EXPECT_NE(fcntl(1, F_GETFD), -1) << "the host descriptor must stay open";
}

TEST_F(DosFiles, CreateWriteAndReadBack) {
  dos::File f;
  ASSERT_EQ(dos::create(f, "kaloskop.cfg"), 0);
  EXPECT_EQ(dos::write(f, "abc", 3), 0);
  char buffer[4];
  uint32_t got = 0;
  EXPECT_EQ(dos::read(f, buffer, 1, got), 5);  // created for writing
  EXPECT_EQ(dos::close(f), 0);
  EXPECT_EQ(dir.read("kaloskop.cfg"), "abc");
  // Creating again truncates, and finds the file without regard to case.
  ASSERT_EQ(dos::create(f, "KALOSKOP.CFG"), 0);
  EXPECT_EQ(dos::write(f, "z", 1), 0);
  EXPECT_EQ(dos::close(f), 0);
  EXPECT_EQ(dir.read("kaloskop.cfg"), "z");
  EXPECT_EQ(dir.read("KALOSKOP.CFG"), "");  // no second file was made
  EXPECT_EQ(dos::create(f, "NOSUCH\\A.CFG"), 3);
  EXPECT_EQ(dos::create(f, "SUB"), 5);
  // A wildcard name is refused with 3 here, where an open answers 2.
  EXPECT_EQ(dos::create(f, "A*.CFG"), 3);
}

TEST_F(DosFiles, RenameReplacesTheTarget) {
  dir.write("new.tmp", "fresh");
  dir.write("Old.Cfg", "stale");
  EXPECT_EQ(dos::rename("NEW.TMP", "OLD.CFG"), 0);
  // The target is found by "OLD.CFG" but keeps the host's spelling, "Old.Cfg".
  EXPECT_EQ(dir.read("Old.Cfg"), "fresh");
  EXPECT_EQ(access((dir.path + "/new.tmp").c_str(), F_OK), -1);
  EXPECT_EQ(dos::rename("NEW.TMP", "X.CFG"), 2);
  EXPECT_EQ(dos::rename("OLD.CFG", "NOSUCH\\X.CFG"), 3);
  EXPECT_EQ(dos::rename("OLD.CFG", "SUB"), 5);
  // Renaming a file to itself under other capitals must succeed without removing its content.
  EXPECT_EQ(dos::rename("OLD.CFG", "old.cfg"), 0);  // the same file
  EXPECT_EQ(dir.read("Old.Cfg"), "fresh");
}

// A file whose owner may not write it is listed read-only, and neither a
// create nor a rename replaces it, as DOS refuses, also for a process that
// may write past access bits; it stays as it was.
TEST_F(DosFiles, AReadOnlyFileIsNeitherCreatedOverNorReplaced) {
  dir.write("LOCKED.CFG", "kept");
  dir.write("NEW.TMP", "fresh");
  ASSERT_EQ(chmod((dir.path + "/LOCKED.CFG").c_str(), 0444), 0);
  dos::SearchRec rec;
  ASSERT_EQ(dos::find_first("LOCKED.CFG", dos::attr_any, rec), 0);
  EXPECT_EQ(rec.attr & dos::attr_read_only, dos::attr_read_only);
  ASSERT_EQ(dos::find_first("NEW.TMP", dos::attr_any, rec), 0);
  // The writable file is the control: the read-only bit must come from the access bits, not be set
  // on everything.
  EXPECT_EQ(rec.attr & dos::attr_read_only, 0);
  dos::File f;
  EXPECT_EQ(dos::create(f, "locked.cfg"), dos::access_denied);
  EXPECT_EQ(dos::rename("NEW.TMP", "LOCKED.CFG"), dos::access_denied);
  EXPECT_EQ(dir.read("LOCKED.CFG"), "kept");
  EXPECT_EQ(dir.read("NEW.TMP"), "fresh");
  struct stat st {};
  ASSERT_EQ(stat((dir.path + "/LOCKED.CFG").c_str(), &st), 0);
  // The refused create and rename must leave the access bits alone as well as the content.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // Its owner's bit back, it is an ordinary file again.
  ASSERT_EQ(chmod((dir.path + "/LOCKED.CFG").c_str(), 0644), 0);
  EXPECT_EQ(dos::rename("NEW.TMP", "LOCKED.CFG"), 0);
  EXPECT_EQ(dir.read("LOCKED.CFG"), "fresh");
}

TEST_F(DosFiles, Erase) {
  dir.write("gone.txt", "x");
  EXPECT_EQ(dos::erase("GONE.TXT"), 0);
  EXPECT_EQ(dos::erase("GONE.TXT"), 2);
  EXPECT_EQ(dos::erase("SUB"), 5);
  EXPECT_EQ(dos::erase("NOSUCH\\GONE.TXT"), 3);
}

TEST_F(DosFiles, TooManyOpenFiles) {
  // Fifteen files may be open at once. The sixteenth open answers 4, and closing any one of them
  // makes room again.
  std::vector<dos::File> files(15);
  for (dos::File& f : files) ASSERT_EQ(dos::open_read(f, "DATA.BIN"), 0);
  dos::File one_more;
  EXPECT_EQ(dos::open_read(one_more, "DATA.BIN"), 4);
  EXPECT_EQ(dos::close(files[3]), 0);
  EXPECT_EQ(dos::open_read(one_more, "DATA.BIN"), 0);
  // Power-off closes what the program left open.
}

TEST_F(DosFiles, PipesAreNoFiles) {
  const std::string fifo = dir.path + "/PIPE.DAT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dos::File f;
  // Opening a pipe for reading on the host would wait for a writer, so a wrong implementation
  // would hang here instead of failing.
  EXPECT_EQ(dos::open_read(f, "PIPE.DAT"), 2);  // not listed, and does not block
  EXPECT_EQ(dos::create(f, "PIPE.DAT"), 5);
}

TEST_F(DosFiles, CurrentDirectoryAndDrive) {
  EXPECT_EQ(dos::getdir(), dir.dos());
  EXPECT_EQ(dos::chdir("sub"), 0);
  EXPECT_EQ(dos::getdir(), dir.dos() + "\\SUB");
  EXPECT_EQ(dos::chdir(".."), 0);
  EXPECT_EQ(dos::getdir(), dir.dos());
  EXPECT_EQ(dos::chdir("C:\\"), 0);
  EXPECT_EQ(dos::getdir(), "C:\\");
  // Going up from the root succeeds and stays there.
  EXPECT_EQ(dos::chdir(".."), 0);  // the root has no parent
  EXPECT_EQ(dos::getdir(), "C:\\");
  EXPECT_EQ(dos::chdir(dir.dos() + "/SUB/"), 0);
  EXPECT_EQ(dos::getdir(), dir.dos() + "\\SUB");
  const std::string before = dos::getdir();
  EXPECT_EQ(dos::chdir("NOSUCH"), 3);
  // The current directory is SUB, where this name exists, but as a file.
  EXPECT_EQ(dos::chdir("INNER.DAT"), 3);
  EXPECT_EQ(dos::chdir("A:\\"), 3);
  // A failed chdir must not move the program, not even part of the way.
  EXPECT_EQ(dos::getdir(), before);
}

TEST_F(DosFiles, MakeDirectory) {
  EXPECT_EQ(dos::mkdir("NEWDIR"), 0);
  EXPECT_EQ(dos::chdir("newdir"), 0);
  EXPECT_EQ(dos::chdir(".."), 0);
  // An existing name gives 5, a missing parent directory 3.
  EXPECT_EQ(dos::mkdir("NEWDIR"), 5);
  EXPECT_EQ(dos::mkdir("NOSUCH\\X"), 3);
}

TEST_F(DosFiles, HostPathOfDosPaths) {
  // An existing file comes back in the host's spelling. A new name needs only its directory to
  // exist, and drive C's root is the host's root.
  EXPECT_EQ(dos::host_path("data.bin"), dir.path + "/DATA.BIN");
  EXPECT_EQ(dos::host_path("SUB\\NEW.TXT"), dir.path + "/SUB/NEW.TXT");
  EXPECT_EQ(dos::host_path("NOSUCH\\NEW.TXT"), "");
  EXPECT_EQ(dos::host_path("C:\\"), "/");
}

TEST_F(DosFiles, ProgramPathAndEnvironment) {
  const std::string path = dos::program_path();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  dos::File f;
  EXPECT_EQ(dos::open_read(f, path), 0) << path;  // the DOS form opens the program
  dos::close(f);
  setenv("KALOSKOP_TEST_VAR", "yes", 1);
  EXPECT_EQ(dos::getenv("KALOSKOP_TEST_VAR"), "yes");
  unsetenv("KALOSKOP_TEST_VAR");
  EXPECT_EQ(dos::getenv("KALOSKOP_TEST_VAR"), "");
}

TEST(DosHalt, MessageAndExitStatus) {
  const uint16_t errors[] = {2, 3, 100, 101, 103, 203};
  for (uint16_t error : errors) {
    // A new machine per error, since a halt finishes the host and the output and cursor must start
    // clean.
    pc::testing::Booted machine;
    pc::console::write("abc");
    int status = -1;
    try {
      dos::halt(error);
    } catch (const pc::Exit& e) {
      status = e.status;
    }
    const std::string message = "Runtime error " + std::to_string(error);
    EXPECT_EQ(status, error);
    EXPECT_EQ(machine.host.finished_status, error);
    EXPECT_EQ(machine.host.out, message + "\n");
    // The message follows "abc" at the cursor: for error 100 it has 17 characters and fills
    // columns 4 to 20. The host's copy holds the message and a line end, but not "abc".
    EXPECT_EQ(pc::testing::screen_text(1, 1, 3 + int(message.size())), "abc" + message);
  }
}

TEST(DosHalt, WithoutAMachineTheMessageGoesToStandardOutput) {
  pc::power_off();
  ::testing::internal::CaptureStdout();
  int status = -1;
  try {
    dos::halt(203);
  } catch (const pc::Exit& e) {
    status = e.status;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Runtime error 203\n");
  EXPECT_EQ(status, 203);
}

TEST(DosHalt, CheckHaltsOnlyOnErrors) {
  pc::testing::Booted machine;
  // Error 0 returns to the caller without finishing the host; 100 ends the program with that
  // number as its status.
  EXPECT_NO_THROW(dos::check(0));
  EXPECT_EQ(machine.host.finishes, 0);
  EXPECT_THROW(dos::check(100), pc::Exit);
  EXPECT_EQ(machine.host.finished_status, 100);
}

}  // namespace
