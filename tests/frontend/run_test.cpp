/*
 * Runs small programs through frontend::run inside the test process and checks the status, the
 * messages on standard error and the shots left behind. The settings reach run only through
 * environment variables, so the fixture clears them before a test, selects the headless display
 * and puts the old values back afterwards. A test sets its variables and script first, then calls
 * run_captured, then looks at the status, at err and at program_runs, which tells whether the
 * program was started at all.
 */
#include "frontend/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace frontend {
namespace {

// Sets variables for one test and puts the old values back afterwards.
class Environment {
 public:
  // A null value removes the variable, which is not the same as setting it to an empty string.
  void set(const char* name, const char* value) {
    // This has to come before the change; afterwards getenv would return the test's own value.
    remember(name);
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // A variable that did not exist before is removed again, not left behind empty.
  ~Environment() {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    // The first value seen is the one to restore. Tests set KALOSKOP_SCRIPT several times, and a
    // later call would otherwise save an earlier test value as the old one.
    if (saved.count(name)) return;
    const char* old = std::getenv(name);
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv or
    // unsetenv.
    saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved;
};

// At namespace scope because run takes a plain function pointer: a lambda passed to it cannot
// capture, so it has no other way to report that it ran.
int program_runs = 0;

class RunTest : public ::testing::Test {
 protected:
  // Also called in the middle of a test to return to clean settings between cases, so it must stay
  // repeatable.
  void SetUp() override {
    program_runs = 0;
    for (const char* name :
         {"KALOSKOP_ADAPTER", "KALOSKOP_VIDEOMEM", "KALOSKOP_VBE", "KALOSKOP_MOUSE", "KALOSKOP_CPU",
          "KALOSKOP_SHOTS", "KALOSKOP_SCRIPT", "KALOSKOP_SCALE"}) {
      env.set(name, nullptr);
    }
    env.set("KALOSKOP_DISPLAY", "headless");
  }
  void script(const std::string& text) {
    env.set("KALOSKOP_SCRIPT", dir.write("script.txt", text).c_str());
  }
  // err holds the messages of the latest run only; each call replaces it.
  int run_captured(int (*program)()) {
    testing::internal::CaptureStderr();
    const int status = run(program);
    err = testing::internal::GetCapturedStderr();
    return status;
  }

  // GoogleTest makes a new fixture for each test, so the destructor restores the variables before
  // the next test begins.
  Environment env;
  pc::testing::TempDir dir;
  std::string err;
};

TEST_F(RunTest, TheProgramsStatusIsReturnedAndTheExitShotWritten) {
  struct Case {
    const char* name;
    int (*program)();
    int status;
  };
  // The three ways to end: by returning, by exit_program from inside, and after input from the
  // script. In the second, run must still come back to its caller with the 7, or the test process
  // would end with the program.
  const Case cases[] = {
      {"returns",
       [] {
         ++program_runs;
         pc::console::write("done");
         return 5;
       },
       5},
      {"exits",
       []() -> int {
         ++program_runs;
         pc::exit_program(7);
       },
       7},
      {"reads a key",
       [] {
         ++program_runs;
         return pc::console::readkey() == 'z' ? 11 : 12;
       },
       11},
  };
  for (const Case& c : cases) {
    program_runs = 0;
    // The test does not create these folders; run has to make the whole path.
    const std::string shots = dir.path + "/made/by/run/" + c.name;
    env.set("KALOSKOP_SHOTS", shots.c_str());
    script("wait 10\nkey z\n");
    EXPECT_EQ(run_captured(c.program), c.status) << c.name;
    EXPECT_EQ(program_runs, 1) << c.name;
    EXPECT_TRUE(std::filesystem::exists(shots + "/exit.png")) << c.name;
    EXPECT_TRUE(std::filesystem::exists(shots + "/exit.txt")) << c.name;
    // The machine must be gone once run has returned, since the next case starts another one in
    // the same process.
    EXPECT_FALSE(pc::booted()) << c.name;
  }
}

// A shot that cannot be written (a folder holds its name) does not stop the
// run, but a run that would end with 0 ends with a status of its own, 3, and
// says so; a run ending otherwise keeps the program's status.
TEST_F(RunTest, AShotNotWrittenGivesItsOwnStatus) {
  struct Case {
    const char* name;
    const char* taken;  // the file name a folder takes, or none
    int (*program)();
    int status;
  };
  // 0 comes back only if the z arrived, so the status also shows that the script went on after a
  // shot that failed.
  const auto reads_z = []() -> int { return pc::console::readkey() == 'z' ? 0 : 1; };
  const Case cases[] = {
      {"all written", nullptr, reads_z, 0},
      {"a script shot", "first.png", reads_z, 3},
      {"a text file of a script shot", "first.attr", reads_z, 3},
      {"the exit shot", "exit.png", reads_z, 3},
      {"the program failed", "first.png", [] { return pc::console::readkey() == 'z' ? 5 : 1; }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shots = dir.path + "/status/" + c.name;
    std::filesystem::create_directories(shots);
    // A folder under the file's name makes the write fail even for the superuser, whom file
    // permissions would not stop.
    if (c.taken != nullptr) std::filesystem::create_directories(shots + "/" + c.taken);
    env.set("KALOSKOP_SHOTS", shots.c_str());
    script("wait 10\nshot first\nkey z\n");
    EXPECT_EQ(run_captured(c.program), c.status);
    // Compared as two truths, so the message must appear when a name is taken and must be absent
    // when none is.
    EXPECT_EQ(err.find("cannot write") != std::string::npos, c.taken != nullptr) << err;
    EXPECT_EQ(err.find("ending with status 3") != std::string::npos, c.status == 3) << err;
    // The run went on to its end: the exit shot is there unless it failed.
    EXPECT_EQ(std::filesystem::exists(shots + "/exit.txt"),
              c.taken == nullptr || std::string(c.taken) != "exit.png");
  }
}

TEST_F(RunTest, TheProgramDoesNotStartOnBadSettings) {
  struct Case {
    const char* name;
    const char* variable;
    const char* value;
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"bad script line", nullptr, nullptr, "wait 10\nkey nothing\n", "line 2"},
      {"bad adapter", "KALOSKOP_ADAPTER", "ega", "", "KALOSKOP_ADAPTER"},
      {"bad display", "KALOSKOP_DISPLAY", "tv", "", "KALOSKOP_DISPLAY"},
      {"missing script", "KALOSKOP_SCRIPT", "/nonexistent/script", nullptr, "/nonexistent/script"},
      {"unusable shots folder", "KALOSKOP_SHOTS", "/proc/self/status/shots", "", "KALOSKOP_SHOTS"},
      {"bad scale", "KALOSKOP_SCALE", "smooth", "",
       "KALOSKOP_SCALE must be one of: sharp, integer, nearest"},
      {"script is a folder", "KALOSKOP_SCRIPT", "/tmp", nullptr, "/tmp is a folder"},
      {"script is a device", "KALOSKOP_SCRIPT", "/dev/zero", nullptr,
       "/dev/zero is not a regular file"},
  };
  for (const Case& c : cases) {
    // The script comes first, so a case that sets KALOSKOP_SCRIPT itself has the last word. An
    // empty script is valid and leaves the variable as the only bad setting.
    if (c.script) script(c.script);
    if (c.variable) env.set(c.variable, c.value);
    EXPECT_EQ(run_captured([] {
                ++program_runs;
                return 0;
              }),
              2)
        << c.name;
    EXPECT_EQ(program_runs, 0) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    // One newline means one message of one line, with nothing else printed around it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    // Without this the bad value, such as the adapter "ega", would stay set and spoil the cases
    // that follow.
    SetUp();
  }
}

TEST_F(RunTest, AScriptOverOneMegabyteOrUnreadableIsRefusedUnread) {
  // 1,048,577 bytes, one over the limit. All of it is a comment, so only the size can be the
  // reason for refusing it.
  const std::string big = dir.write("big.txt", std::string((1 << 20) + 1, '#'));
  const std::string fifo = dir.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // never opened: reading it would block
  const std::string locked = dir.write("locked.txt", "wait 10\n");
  chmod(locked.c_str(), 0);
  struct Case {
    std::string path, message;
  } cases[] = {{big, big + " is larger than 1 MB"},
               {fifo, fifo + " is not a regular file"},
               {locked, "cannot read the script " + locked}};
  for (const Case& c : cases) {
    if (c.path == locked && access(locked.c_str(), R_OK) == 0)
      continue;  // the superuser reads it anyway
    env.set("KALOSKOP_SCRIPT", c.path.c_str());
    EXPECT_EQ(run_captured([] {
                ++program_runs;
                return 0;
              }),
              2)
        << c.path;
    EXPECT_EQ(program_runs, 0);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // Exactly 1 MB is still a script.
  env.set("KALOSKOP_SCRIPT", dir.write("full.txt", std::string(1 << 20, '#')).c_str());
  EXPECT_EQ(run_captured([] {
              ++program_runs;
              return 0;
            }),
            0)
      << err;
  // The refused runs above left the counter at 0, so this 1 comes from the full-size script alone.
  EXPECT_EQ(program_runs, 1);
}

TEST_F(RunTest, WithoutADisplayTheWindowSaysHowToRunHeadless) {
  // The window is what an unset KALOSKOP_DISPLAY selects. Naming the x11 driver keeps SDL from
  // choosing another one that works without a display.
  env.set("KALOSKOP_DISPLAY", nullptr);
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  env.set("SDL_VIDEODRIVER", "x11");
  EXPECT_EQ(run_captured([] {
              ++program_runs;
              return 0;
            }),
            2);
  EXPECT_EQ(program_runs, 0);
  EXPECT_NE(err.find("KALOSKOP_DISPLAY=headless"), std::string::npos) << err;
}

TEST_F(RunTest, AStallWritesTheExitShotIntoTheCurrentFolder) {
  // The script ends without a key while the program reads keys for ever, so only run itself can
  // end this, with 124.
  script("wait 100\n");
  const std::filesystem::path before = std::filesystem::current_path();
  // KALOSKOP_SHOTS is unset here, so the shot goes to the current folder, which is moved to the
  // temporary one for the run. It belongs to the whole process and is therefore put back before
  // the checks.
  std::filesystem::current_path(dir.path);
  const int status = run_captured([]() -> int {
    ++program_runs;
    for (;;) pc::console::readkey();
  });
  std::filesystem::current_path(before);
  EXPECT_EQ(status, 124);
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/exit.png"));
  EXPECT_NE(err.find("124"), std::string::npos) << err;
}

}  // namespace
}  // namespace frontend
