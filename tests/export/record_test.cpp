// Ctrl+F6 in the window under a virtual X server: the title says that it
// records, and the film it leaves in the shots folder plays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/kaloskop_run.h"
#include "tests/support/xvfb.h"

namespace {

using testsupport::have;
using testsupport::wait_for;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What a recording in the window left: the film's stream as ffprobe
// reads it (codec, size, pixel format, frames decoded), the program's
// standard error, and how many files the shots folder holds besides it.
struct Recorded {
  std::string probed, err;
  size_t entries = 0;
  int frames() const {
    const size_t comma = probed.find_last_of(',');
    return comma == std::string::npos ? 0 : std::atoi(probed.c_str() + comma + 1);
  }
};

// Runs the program in a window with `script`, and Ctrl+F6 once the script
// has had `settle` to act, again `length` later.
void record_in_window(const std::string& script, std::chrono::milliseconds settle,
                      std::chrono::milliseconds length, Recorded& out) {
  std::string display;
  const pid_t xvfb = testsupport::start_xvfb(display);
  ASSERT_FALSE(display.empty()) << "the virtual X server did not start";
  char name[] = "/tmp/ksrecXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  {
    std::FILE* f = std::fopen((folder + "/script.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string err = folder + "/err.txt";
  std::fflush(nullptr);
  const pid_t program = fork();
  if (program == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("KALOSKOP_DISPLAY", "window", 1);
    setenv("KALOSKOP_SCRIPT", (folder + "/script.txt").c_str(), 1);
    setenv("KALOSKOP_SHOTS", folder.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int o = open("/dev/null", O_WRONLY);
    dup2(o, 1);
    dup2(e, 2);
    execl(KALOSKOP_BINARY, KALOSKOP_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string x = "DISPLAY=" + display + " ";
  const std::string window = testsupport::command_output(
      x + "timeout 20 xdotool search --sync --name '^Kaloskop' | head -1");
  ASSERT_FALSE(window.empty()) << testsupport::read_file(err);
  testsupport::command_output(x + "xdotool windowfocus --sync " + window);
  std::this_thread::sleep_for(settle);
  testsupport::command_output(x + "xdotool key ctrl+F6");
  EXPECT_TRUE(wait_for(
      [&] {
        return testsupport::command_output(x + "xdotool getwindowname " + window)
                   .find("recording kaloskop-0001.mp4") != std::string::npos;
      },
      5000ms))
      << testsupport::command_output(x + "xdotool getwindowname " + window);
  std::this_thread::sleep_for(length);
  testsupport::command_output(x + "xdotool key ctrl+F6");
  EXPECT_TRUE(wait_for(
      [&] { return testsupport::read_file(err).find("recorded ") != std::string::npos; }, 10000ms))
      << testsupport::read_file(err);
  EXPECT_EQ(testsupport::command_output(x + "xdotool getwindowname " + window), "Kaloskop");
  testsupport::command_output(x + "xdotool key Escape");
  std::this_thread::sleep_for(300ms);
  testsupport::command_output(x + "xdotool key ctrl+q");
  int raw = 0;
  if (!wait_for([&] { return waitpid(program, &raw, WNOHANG) == program; }, 10000ms)) {
    kill(program, SIGKILL);
    waitpid(program, &raw, 0);
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  out.probed = testsupport::command_output(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 " +
      folder + "/kaloskop-0001.mp4 2>&1");
  out.err = testsupport::read_file(err);
  for (const auto& e : fs::directory_iterator(folder)) {
    (void)e;
    ++out.entries;
  }
  fs::remove_all(folder);
}

bool have_window_tools() { return have("Xvfb") && have("xdotool") && have("ffprobe"); }

TEST(Recording, CtrlF6RecordsThePlayingViewIntoAFilm) {
  if (!have_window_tools()) GTEST_SKIP() << "no Xvfb, xdotool or ffprobe";
  // The caffeine view, turning.
  std::string script = "wait 1500\nkey home\n";
  for (const std::string& file : testsupport::home_files(".DAT")) {
    if (file == "CAFFEINE.DAT") break;
    script += "key down\n";
  }
  script += "key enter\nwait 300\nkey 6\n";
  Recorded film;
  // The view is up and turning after the script's first two seconds.
  record_in_window(script, 2500ms, 1500ms, film);
  EXPECT_TRUE(film.probed.starts_with("h264,640,480,yuv420p,")) << film.probed;
  // A second and a half of a view that draws a frame every other retrace.
  EXPECT_GT(film.frames(), 20) << film.probed;
  EXPECT_LT(film.frames(), 200) << film.probed;
  EXPECT_EQ(film.entries, 3u) << "only script, errors and film";
}

// In the menu nothing on screen changes, so no new picture comes: the film
// holds the screen that was shown, for as long as it was recorded.
TEST(Recording, AStillScreenGivesAFilmOfIt) {
  if (!have_window_tools()) GTEST_SKIP() << "no Xvfb, xdotool or ffprobe";
  Recorded film;
  record_in_window("wait 1500\n", 2000ms, 1000ms, film);
  EXPECT_TRUE(film.probed.starts_with("h264,640,400,yuv420p,")) << film.probed << film.err;
  EXPECT_GE(film.frames(), 1) << film.probed;
  EXPECT_EQ(film.err.find("0 frames"), std::string::npos) << film.err;
  EXPECT_EQ(film.entries, 3u) << "only script, errors and film";
}

}  // namespace
