// The window under a virtual X server: keys and mouse sent with xdotool reach
// the PC, and the window shows what the scan-out made, at 4:3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "pc/bios.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "tests/frontend/probe/probe_screen.h"
#include "tests/support/kaloskop_run.h"
#include "tests/support/xvfb.h"

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED 1
#endif
#endif

namespace {

using testsupport::have;
using testsupport::wait_for;

using namespace std::chrono_literals;

const std::string probe_path = std::string(KALOSKOP_BUILD_DIR) + "/frontend/window_probe";

// Starts `argv` with the given variables set, output into files; with a
// file size limit, when given, under which a write too far fails (the
// signal that would end the process ignored).
pid_t spawn(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& env, const std::string& out,
            const std::string& err, rlim_t file_size_limit = 0) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (file_size_limit != 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{file_size_limit, file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const char* name :
       {"KALOSKOP_SCRIPT", "KALOSKOP_SHOTS", "KALOSKOP_ADAPTER", "SDL_VIDEODRIVER"})
    unsetenv(name);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (o >= 0) dup2(o, 1);
  if (e >= 0) dup2(e, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  int raw = 0;
  const bool ended = wait_for([&] { return waitpid(pid, &raw, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class WindowTest : public ::testing::Test {
 protected:
  // One virtual X server for the suite, on a display of its own.
  static void SetUpTestSuite() {
    if (!have("Xvfb") || !have("xdotool") || !have("import")) return;
    xvfb = testsupport::start_xvfb(display);
    if (display.empty()) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
      xvfb = -1;
    }
    display.clear();
  }

  void SetUp() override {
    if (!have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display.empty()) << "the virtual X server did not start";
    const std::string program = program_path();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    out = dir.path + "/out.txt";
    // In a sanitizer build leaks are checked when the program ends; what
    // the system libraries under SDL keep to the end is suppressed by name.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string lsan_options = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                                     "print_suppressions=0:suppressions=" + KALOSKOP_SOURCE_DIR +
                                     "/tests/lsan.supp";
    std::vector<std::pair<std::string, std::string>> env = {
        {"DISPLAY", display}, {"KALOSKOP_DISPLAY", "window"}, {"LSAN_OPTIONS", lsan_options}};
    for (const auto& e : more_environment()) env.push_back(e);
    std::vector<std::string> argv = {program};
    for (const std::string& a : arguments()) argv.push_back(a);
    probe = spawn(argv, env, out, dir.path + "/err.txt", file_size_limit());
    if (says_ready()) {
      ASSERT_TRUE(wait_for([&] { return output().find("ready\n") != std::string::npos; }, 10000ms))
          << errors();
    }
    window = x("timeout 20 xdotool search --sync --name '^Kaloskop' | head -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    ASSERT_FALSE(window.empty()) << errors();
    x("xdotool windowfocus --sync " + window);
  }
  virtual std::string program_path() { return probe_path; }
  // A home of the program's own in the test's folder: the built home's
  // KALOSKOP.* and CAFFEINE.DAT, and `program` as its kaloskop; that
  // program's path.
  std::string home_with(const std::string& program) {
    const std::string home = dir.mkdir("home");
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(KALOSKOP_HOME_DIR)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("KALOSKOP.") || name == "CAFFEINE.DAT")
        fs::copy_file(e.path(), home + "/" + name);
    }
    fs::copy_file(program, home + "/kaloskop");
    return home + "/kaloskop";
  }
  virtual std::vector<std::string> arguments() { return {}; }
  virtual bool says_ready() { return true; }
  virtual std::vector<std::pair<std::string, std::string>> more_environment() { return {}; }
  virtual rlim_t file_size_limit() { return 0; }

  void TearDown() override {
    if (probe > 0) {
      kill(probe, SIGKILL);
      waitpid(probe, nullptr, 0);
    }
  }

  std::string output() const { return testsupport::read_file(out); }
  std::string title() const { return x("xdotool getwindowname " + window); }
  // The window's size as the X server has it.
  std::pair<int, int> size() const {
    std::istringstream lines(x("xdotool getwindowgeometry --shell " + window));
    int w = 0, h = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("WIDTH=")) w = std::atoi(line.c_str() + 6);
      if (line.starts_with("HEIGHT=")) h = std::atoi(line.c_str() + 7);
    }
    return {w, h};
  }
  // The output's lines from `from` on that start with `prefix`.
  std::vector<std::string> lines_from(size_t from, const std::string& prefix) const {
    std::istringstream lines(output().substr(std::min(from, output().size())));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }
  std::string errors() const { return testsupport::read_file(dir.path + "/err.txt"); }

  // Runs a command against the virtual display; its standard output.
  std::string x(const std::string& command) const {
    std::string text;
    FILE* p = popen(("DISPLAY=" + display + " " + command).c_str(), "r");
    if (p == nullptr) return text;
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    return text;
  }

  bool screenshot(testsupport::Image& image) const {
    const std::string path = dir.path + "/window.png";
    x("import -window " + window + " png:" + path);
    return testsupport::read_png(path, image);
  }

  bool output_has(const std::string& line) const {
    return wait_for([&] { return output().find(line) != std::string::npos; }, 5000ms);
  }

  static inline std::string display;
  static inline pid_t xvfb = -1;
  pc::testing::TempDir dir;
  std::string out, window;
  pid_t probe = -1;
};

TEST_F(WindowTest, KeysAndTheMouseReachThePc) {
  x("xdotool type --delay 20 'hi+7'");
  x("xdotool key --delay 20 Return Escape Tab BackSpace Up Down Left Right Home End Prior Next "
    "Insert Delete "
    "F1 F10 alt+x ctrl+a ctrl+z KP_Enter");
  const char* expected[] = {"key 104",  "key 105",  "key 43",   "key 55",   "key 13",   "key 27",
                            "key 9",    "key 8",    "key 0 72", "key 0 80", "key 0 75", "key 0 77",
                            "key 0 71", "key 0 79", "key 0 73", "key 0 81", "key 0 82", "key 0 83",
                            "key 0 59", "key 0 68", "key 0 45", "key 1",    "key 26",   "key 13"};
  ASSERT_TRUE(output_has("key 26\nkey 13\n")) << output();
  std::istringstream lines(output());
  std::vector<std::string> keys;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("key")) keys.push_back(line);
  }
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(expected), std::end(expected)));

  // The pointer passing over the window moves nothing in the program.
  x("xdotool mousemove --window " + window + " 200 200");
  x("xdotool mousemove_relative -- 25 -15");
  x("xdotool mousemove_relative -- -40 30");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(output().find("move "), std::string::npos) << output();
  // The first click only captures the mouse; the program sees the motion
  // from then on, and the later clicks.
  x("xdotool click 1");
  ASSERT_TRUE(wait_for([&] { return title().find("captured") != std::string::npos; }, 5000ms))
      << title();
  const size_t before = output().size();
  x("xdotool mousemove_relative -- 25 -15");
  EXPECT_TRUE(
      wait_for([&] { return output().find("move 25 -15", before) != std::string::npos; }, 5000ms))
      << output();
  EXPECT_EQ(output().find("buttons"), std::string::npos) << output();
  for (const auto& [button, state] :
       {std::pair{"1", "1"}, std::pair{"3", "2"}, std::pair{"2", "4"}}) {
    x(std::string("xdotool mousedown ") + button);
    EXPECT_TRUE(output_has(std::string("buttons ") + state + "\n")) << button << "\n" << output();
    x(std::string("xdotool mouseup ") + button);
    std::this_thread::sleep_for(100ms);
  }

  x("xdotool key q");
  EXPECT_EQ(wait_exit(probe, 5000ms), 3);
  probe = -1;
  EXPECT_EQ(errors(), "");
}

// The probe polls keyboard and mouse in turn, three empty polls a pass.
// Each lasts its 1 ms on the program's clock, which keeps up with the real
// one, but the thread sleeps about once a pass, not at every poll.
TEST_F(WindowTest, ARunOfEmptyPollsSleepsOnceAndTakesItsTime) {
  struct Clock {
    long long pc_us, real_us, sleeps;
  };
  auto clock = [&](Clock& c) {
    const size_t from = output().size();
    x("xdotool key c");
    if (!wait_for([&] { return !lines_from(from, "clock ").empty(); }, 5000ms)) return false;
    return std::sscanf(lines_from(from, "clock ")[0].c_str(), "clock %lld %lld %lld", &c.pc_us,
                       &c.real_us, &c.sleeps) == 3;
  };
  Clock a{}, b{};
  ASSERT_TRUE(clock(a)) << output();
  std::this_thread::sleep_for(600ms);  // less than a second: the polls do not idle yet
  ASSERT_TRUE(clock(b)) << output();
  const long long real = b.real_us - a.real_us;
  // Within the 2 ms a run may sleep ahead, and what a busy machine may take
  // between the probe's two looks at the clocks; a clock that fell behind
  // at every run would be hundreds of milliseconds off.
  EXPECT_NEAR(double(b.pc_us - a.pc_us), double(real), 10'000.0);
  ASSERT_GT(real, 500'000);
  // A sleep at every poll would be about 1000 a second.
  EXPECT_LT(double(b.sleeps - a.sleeps) * 1e6 / double(real), 600.0) << b.sleeps - a.sleeps;
  x("xdotool key q");
  EXPECT_EQ(wait_exit(probe, 5000ms), 3);
  probe = -1;
}

// True when the window's pixel could come from the frame's pixels at the
// scaled position and its neighbours (scalers round the edges of pixels
// differently, and a smooth last fraction mixes two neighbours): each of
// its components lies between the neighbours' lowest and highest.
bool matches(const testsupport::Image& shot, int x, int y, const pc::Frame& frame, int fx, int fy) {
  const uint8_t* p = shot.at(x, y);
  for (int c = 0; c < 3; ++c) {
    int low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int sx = std::clamp(fx + dx, 0, frame.width - 1),
                  sy = std::clamp(fy + dy, 0, frame.height - 1);
        const int v = frame.rgb[(size_t(sy) * frame.width + sx) * 3 + c];
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    if (p[c] < low || p[c] > high) return false;
  }
  return true;
}

// Compares the window with the frame scaled into its 4:3 box, and checks the
// bars beside the box are black. Returns the share of matching pixels.
double share_matching(const testsupport::Image& shot, const pc::Frame& frame) {
  int bw = shot.width, bh = shot.height;
  if (bw * 3 > bh * 4) bw = bh * 4 / 3;
  else bh = bw * 3 / 4;
  const int bx = (shot.width - bw) / 2, by = (shot.height - bh) / 2;
  long good = 0, all = 0;
  for (int y = 0; y < shot.height; y += 3) {
    for (int x = 0; x < shot.width; x += 3) {
      ++all;
      if (x < bx || x >= bx + bw || y < by || y >= by + bh) {
        const uint8_t* p = shot.at(x, y);
        good += p[0] == 0 && p[1] == 0 && p[2] == 0;
        continue;
      }
      const int fx = int(int64_t(x - bx) * frame.width / bw),
                fy = int(int64_t(y - by) * frame.height / bh);
      good += matches(shot, x, y, frame, fx, fy);
    }
  }
  return all ? double(good) / double(all) : 0.0;
}

// The share of pixels two window pictures of one size have in common.
double share_same(const testsupport::Image& a, const testsupport::Image& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0.0;
  size_t same = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    same += std::memcmp(&a.rgb[i], &b.rgb[i], 3) == 0;
  return double(same) / double(a.rgb.size() / 3);
}

TEST_F(WindowTest, TheWindowShowsTheScanOutAtFourToThree) {
  pc::Frame expected;
  {
    pc::testing::Booted pc;
    probe::draw_screen();
    pc::vga::scanout(expected, true);
  }
  std::this_thread::sleep_for(300ms);
  testsupport::Image shot;
  ASSERT_TRUE(screenshot(shot));
  EXPECT_EQ(shot.width * 3, shot.height * 4);
  EXPECT_GT(share_matching(shot, expected), 0.995);
  pc::Frame other = expected;  // the same picture with its text gone must not pass
  for (size_t i = 0; i < other.rgb.size(); i += 3) {
    if (other.rgb[i] > 200 && other.rgb[i + 1] > 200) other.rgb[i] = other.rgb[i + 1] = 0;
  }
  EXPECT_LT(share_matching(shot, other), 0.995);
  // Blue background and each of the eight colour blocks appear somewhere.
  for (int colour = 0; colour < 8; ++colour) {
    const int fx = (2 + colour * 9) * 8 + 20, fy = 4 * 16 + 20;  // inside block `colour`
    const uint8_t* want = &expected.rgb[(size_t(fy) * expected.width + fx) * 3];
    const int x = fx * shot.width / expected.width, y = fy * shot.height / expected.height;
    EXPECT_EQ(std::memcmp(shot.at(x, y), want, 3), 0) << "colour " << colour;
  }

  // Made wide, the window keeps the picture at 4:3 between black bars.
  x("xdotool windowsize " + window + " 800 400");
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(screenshot(shot));
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 400);
  EXPECT_GT(share_matching(shot, expected), 0.99);
  const uint8_t* bar = shot.at(10, 200);
  EXPECT_EQ(bar[0] + bar[1] + bar[2], 0);
}

// A graphics picture that changes in places: the window draws only what
// changed, and shows each new picture whole, nothing of the last one left,
// wherever the picture stands in the window.
TEST_F(WindowTest, AChangingPictureIsShownWholeEachTime) {
  x("xdotool type g");
  ASSERT_TRUE(output_has("graphics\n")) << output();
  pc::testing::Booted pc;
  pc::Regs mode;
  mode.ax = 0x13;
  pc::int10(mode);
  int n = 0;
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 400}}) {
    x("xdotool windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h));
    for (int i = 0; i < 3; ++i, ++n) {
      SCOPED_TRACE("block " + std::to_string(n) + " in " + std::to_string(w));
      x("xdotool type d");
      ASSERT_TRUE(output_has("block " + std::to_string(n) + "\n")) << output();
      probe::draw_block(n);
      pc::Frame expected;
      pc::vga::scanout(expected, true);
      testsupport::Image shot;
      ASSERT_TRUE(wait_for(
          [&] {
            return screenshot(shot) && shot.width == w && share_matching(shot, expected) > 0.995;
          },
          3000ms));
      // The middle of the block before is black again.
      if (n > 0) {
        const int bw = std::min(w, h * 4 / 3), bh = bw * 3 / 4;
        const int fx = 20 + 70 * ((n - 1) % 4) + 20, fy = 20 + 50 * ((n - 1) % 3) + 15;
        const uint8_t* p = shot.at((w - bw) / 2 + fx * bw / 320, (h - bh) / 2 + fy * bh / 200);
        EXPECT_EQ(p[0] + p[1] + p[2], 0);
      }
    }
  }
  x("xdotool key q");
  EXPECT_EQ(wait_exit(probe, 5000ms), 3);
  probe = -1;
}

// The same through a renderer, as with a GPU: the user chose SDL's
// software renderer by name.
class RendererWindowTest : public WindowTest {
 protected:
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"SDL_RENDER_DRIVER", "software"}};
  }
};

TEST_F(RendererWindowTest, ThePictureIsPlacedAsByHand) {
  pc::Frame expected;
  {
    pc::testing::Booted pc;
    probe::draw_screen();
    pc::vga::scanout(expected, true);
  }
  testsupport::Image shot;
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 400}, std::pair{500, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    x("xdotool windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(screenshot(shot));
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    EXPECT_GT(share_matching(shot, expected), 0.99);
  }
}

TEST_F(WindowTest, AskedToQuitTheProgramEndsAtOnceWithStatusZero) {
  // The desktop's close button and a termination signal both arrive as a
  // request to quit.
  kill(probe, SIGTERM);
  EXPECT_EQ(wait_exit(probe, 5000ms), 0);
  probe = -1;
}

TEST_F(WindowTest, WhenTheXServerGoesAwayTheProgramEndsInOrderWithALineOfOurs) {
  x("xdotool type g");  // the graphics screen, where pictures keep coming
  ASSERT_TRUE(output_has("graphics\n")) << output();
  const std::string gone = display;
  kill(xvfb, SIGKILL);
  waitpid(xvfb, nullptr, 0);
  xvfb = -1;
  display.clear();
  EXPECT_EQ(wait_exit(probe, 10000ms), 0) << errors();
  probe = -1;
  EXPECT_EQ(errors(), "kaloskop: the display " + gone + " went away; the program ends\n");
  SetUpTestSuite();  // a server again for the tests after this one
}

TEST_F(WindowTest, ACapturedMouseTurnsOnPastTheWindowsEdgeUntilReleased) {
  x("xdotool mousemove --window " + window + " 320 240");
  x("xdotool click 1");
  ASSERT_TRUE(wait_for([&] { return title().find("Ctrl+F10") != std::string::npos; }, 5000ms))
      << title();
  // Thirty pushes of 100 pixels: three times the screen's width, all of
  // them reach the program.
  const size_t before = output().size();
  for (int i = 0; i < 30; ++i) x("xdotool mousemove_relative -- 100 0");
  auto moved = [&] {
    int dx = 0;
    for (const std::string& line : lines_from(before, "move ")) dx += std::atoi(line.c_str() + 5);
    return dx;
  };
  EXPECT_TRUE(wait_for([&] { return moved() >= 3000; }, 5000ms)) << moved();
  EXPECT_TRUE(lines_from(0, "buttons").empty()) << "the capturing click reached the program";

  x("xdotool key ctrl+F10");
  EXPECT_TRUE(wait_for([&] { return title() == "Kaloskop\n"; }, 5000ms)) << title();
  // Released, the pointer is free again and the program sees none of it.
  const size_t released = output().size();
  for (int i = 0; i < 30; ++i) x("xdotool mousemove_relative -- 100 0");
  std::this_thread::sleep_for(300ms);
  int dx = 0;
  for (const std::string& line : lines_from(released, "move ")) dx += std::atoi(line.c_str() + 5);
  EXPECT_EQ(dx, 0);
  EXPECT_TRUE(lines_from(0, "key 0 68").empty()) << "Ctrl+F10 reached the program";

  // Losing the focus releases the mouse too.
  if (have("xclock")) {
    x("xdotool mousemove --window " + window + " 320 240 click 1");
    ASSERT_TRUE(wait_for([&] { return title().find("Ctrl+F10") != std::string::npos; }, 5000ms));
    const pid_t clock = spawn({"xclock"}, {{"DISPLAY", display}}, "/dev/null", "/dev/null");
    std::string other;
    wait_for([&] { return !(other = x("xdotool search --class xclock | head -1")).empty(); },
             5000ms);
    x("xdotool windowfocus " + other);
    EXPECT_TRUE(wait_for([&] { return title() == "Kaloskop\n"; }, 5000ms)) << title();
    kill(clock, SIGTERM);
    waitpid(clock, nullptr, 0);
  }
  x("xdotool windowfocus --sync " + window + " key q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 3) << errors();
  probe = -1;
}

TEST_F(WindowTest, AltEnterFillsTheScreenAndReturns) {
  const std::pair<int, int> windowed = size();
  EXPECT_EQ(windowed, std::pair(640, 480));  // 640x480 x1 fits nine tenths of 1024x768
  x("xdotool key alt+Return");
  EXPECT_TRUE(wait_for([&] { return size() == std::pair(1024, 768); }, 5000ms)) << size().first;
  // The picture fills the screen at 4:3.
  pc::Frame expected;
  {
    pc::testing::Booted pc;
    probe::draw_screen();
    pc::vga::scanout(expected, true);
  }
  testsupport::Image shot;
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(screenshot(shot));
  EXPECT_EQ(shot.width, 1024);
  EXPECT_GT(share_matching(shot, expected), 0.99);
  x("xdotool key alt+KP_Enter");
  EXPECT_TRUE(wait_for([&] { return size() == windowed; }, 5000ms)) << size().first;
  x("xdotool key Return q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 3) << errors();
  probe = -1;
  // Only the plain Enter reached the program.
  EXPECT_EQ(lines_from(0, "key 13").size(), 1u) << output();
}

TEST_F(WindowTest, TheWheelTypesPlusAndMinusInGraphicsModesOnly) {
  x("xdotool click 4 click 5");
  x("xdotool type g");
  ASSERT_TRUE(output_has("graphics\n")) << output();
  const size_t graphics = output().size();
  x("xdotool click 4 click 4 click 5");
  ASSERT_TRUE(output_has("key 43\nkey 43\nkey 45\n")) << output();
  // Captured, the wheel works as before and turns nothing else.
  x("xdotool click 1");
  ASSERT_TRUE(wait_for([&] { return title().find("captured") != std::string::npos; }, 5000ms));
  const size_t captured = output().size();
  x("xdotool click 5");
  ASSERT_TRUE(
      wait_for([&] { return output().find("key 45\n", captured) != std::string::npos; }, 5000ms))
      << output();
  x("xdotool type t");
  ASSERT_TRUE(output_has("text\n")) << output();
  const size_t text = output().size();
  x("xdotool click 5 type q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 3) << errors();
  probe = -1;
  // '+' is key 43, '-' key 45: the four notches in graphics mode only.
  EXPECT_EQ(lines_from(0, "key 4").size(), 4u) << output();
  EXPECT_EQ(lines_from(graphics, "key 4").size(), 4u) << output();
  EXPECT_EQ(lines_from(text, "key 4").size(), 0u) << output();
  EXPECT_TRUE(lines_from(0, "buttons").empty());  // the wheel is no button
}

// With the window a script plays in real time, beside the user's input.
class WindowScriptTest : public WindowTest {
 protected:
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"KALOSKOP_SCRIPT",
             dir.write("demo.txt", "wait 300\ntype ab\nkey f2\nwait 100\nshot demo\n")},
            {"KALOSKOP_SHOTS", dir.path + "/shots"}};
  }
};

TEST_F(WindowScriptTest, AScriptPlaysInRealTimeBesideTheUser) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(output_has("key 97\nkey 98\nkey 0 60\n")) << output();
  x("xdotool type z");
  ASSERT_TRUE(output_has("key 122\n")) << output();
  EXPECT_TRUE(
      wait_for([&] { return testsupport::file_exists(dir.path + "/shots/demo.png"); }, 5000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  testsupport::Image image;
  ASSERT_TRUE(testsupport::read_png(dir.path + "/shots/demo.png", image));
  EXPECT_EQ(image.width, 640);
  EXPECT_TRUE(testsupport::file_exists(dir.path + "/shots/demo.txt"));
}

TEST_F(WindowScriptTest, CtrlF5WritesTheShotPictureUnderAFreshName) {
  const std::string shots = dir.path + "/shots";
  ASSERT_TRUE(wait_for([&] { return testsupport::file_exists(shots + "/demo.png"); }, 5000ms));
  std::this_thread::sleep_for(100ms);
  dir.write("shots/kaloskop-0001.png", "not to be overwritten");
  x("xdotool key ctrl+F5");
  ASSERT_TRUE(
      wait_for([&] { return errors().find("kaloskop-0002.png") != std::string::npos; }, 5000ms))
      << errors();
  EXPECT_NE(errors().find(shots + "/kaloskop-0002.png"), std::string::npos) << errors();
  EXPECT_EQ(dir.read("shots/kaloskop-0001.png"), "not to be overwritten");
  testsupport::Image mine, scripted;
  ASSERT_TRUE(testsupport::read_png(shots + "/kaloskop-0002.png", mine));
  ASSERT_TRUE(testsupport::read_png(shots + "/demo.png", scripted));
  EXPECT_EQ(mine.width, 640);
  EXPECT_EQ(mine.height, 400);
  EXPECT_TRUE(mine.rgb == scripted.rgb);
  x("xdotool key ctrl+F5");
  EXPECT_TRUE(
      wait_for([&] { return testsupport::file_exists(shots + "/kaloskop-0003.png"); }, 5000ms));
  EXPECT_TRUE(lines_from(0, "key 0 63").empty()) << "Ctrl+F5 reached the program";
}

// Shots that cannot be written: every file the window makes is cut short
// at a few hundred bytes, as in a full folder.
class FullShotsTest : public WindowTest {
 protected:
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"KALOSKOP_SHOTS", dir.path + "/shots"}};
  }
  rlim_t file_size_limit() override { return 600; }
};

TEST_F(FullShotsTest, CtrlF5IntoAFullFolderLeavesNothingAndSaysWhy) {
  x("xdotool key ctrl+F5");
  const std::string path = dir.path + "/shots/kaloskop-0001.png";
  ASSERT_TRUE(wait_for([&] { return !errors().empty(); }, 5000ms));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(errors(), "kaloskop: cannot write " + path + ": " + std::strerror(EFBIG) + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/shots"));
  // The title says so for a moment, then is the window's own again.
  EXPECT_NE(title().find("cannot write " + path), std::string::npos) << title();
  EXPECT_TRUE(wait_for([&] { return title() == "Kaloskop\n"; }, 6000ms)) << title();
  // The next try takes the next number, and fails as cleanly.
  x("xdotool key ctrl+F5");
  EXPECT_TRUE(
      wait_for([&] { return errors().find("kaloskop-0002.png") != std::string::npos; }, 5000ms))
      << errors();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/shots"));
  x("xdotool key q");
  EXPECT_EQ(wait_exit(probe, 5000ms), 3);
  probe = -1;
}

// The program itself, in a window whose presents take 20 ms longer each:
// the model still turns, keys still act, and Esc still leaves the view.
class SlowWindowTest : public WindowTest {
 protected:
  std::string program_path() override {
    return home_with(std::string(KALOSKOP_BUILD_DIR) + "/frontend/slow_viewer");
  }
  bool says_ready() override { return false; }

  // Two window pictures a while apart are the same.
  bool still() const {
    testsupport::Image a, b;
    if (!screenshot(a)) return false;
    std::this_thread::sleep_for(300ms);
    return screenshot(b) && a.rgb == b.rgb;
  }
};

TEST_F(SlowWindowTest, TheViewTurnsTakesKeysAndEnds) {
  // The menu, after the adapter report: the first picture with blue in it.
  auto blue = [](const testsupport::Image& image) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
      n += image.rgb[i + 2] > 150 && image.rgb[i] < 60;
    return n > image.rgb.size() / 3 / 10;
  };
  testsupport::Image menu;
  ASSERT_TRUE(wait_for([&] { return screenshot(menu) && blue(menu) && still(); }, 10000ms));
  ASSERT_TRUE(screenshot(menu));
  x("xdotool key Return");
  testsupport::Image view;
  // The picture changes to the view and then stays (nothing turns yet).
  ASSERT_TRUE(
      wait_for([&] { return screenshot(view) && view.rgb != menu.rgb && still(); }, 10000ms));
  x("xdotool type 7");
  EXPECT_TRUE(wait_for([&] { return !still(); }, 5000ms)) << "the model does not turn";
  EXPECT_FALSE(still()) << "the model stopped turning";
  x("xdotool type 5");
  EXPECT_TRUE(wait_for([&] { return still(); }, 5000ms)) << "the model does not stop";
  x("xdotool key Escape");
  testsupport::Image back;
  EXPECT_TRUE(wait_for([&] { return screenshot(back) && share_same(back, menu) > 0.99; }, 5000ms))
      << "the view did not end";
  x("xdotool key ctrl+q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 0) << errors();
  probe = -1;
}

// The process's resident size in KB; 0 in a sanitizer build, whose own
// memory is no measure of the program's.
long resident_kb(pid_t pid) {
#ifdef SANITIZED
  (void)pid;
  return 0;
#else
  std::istringstream status(testsupport::read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return -1;
#endif
}
// The goal is under 40 MB; the window takes about 19. Well under the goal,
// so that the film libraries (20 MB) or the converter's plugins (13 MB)
// mapped at every start again fail here.
constexpr long resident_limit_kb = 30 * 1024;

// The program itself turning a model with no input at all (the script's
// keys are the program's, not the window's): every retrace a frame drawn
// and shown, as KALOSKOP_STATS reports once a second.
class PaceTest : public WindowTest {
 protected:
  std::string program_path() override {
    return home_with(std::string(KALOSKOP_HOME_DIR) + "/kaloskop");
  }
  bool says_ready() override { return false; }
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"KALOSKOP_STATS", "1"},
            {"KALOSKOP_SCRIPT", dir.write("turn.txt", "wait 1000\nkey enter\nwait 300\nkey 0\n")}};
  }
  // The report's lines so far: frames, pictures, CPU share.
  struct Pace {
    int frames, pictures;
    double cpu;
  };
  std::vector<Pace> paces() const {
    std::vector<Pace> found;
    std::istringstream lines(errors());
    for (std::string line; std::getline(lines, line);) {
      Pace p{};
      if (std::sscanf(line.c_str(), "kaloskop: %d frames, %d pictures, %lf%% CPU", &p.frames,
                      &p.pictures, &p.cpu) == 3)
        found.push_back(p);
    }
    return found;
  }
};

TEST_F(PaceTest, WithoutInputTheViewDrawsAndShowsAFrameEachRetraceAndStaysSmall) {
  // Two seconds to reach the turning view, then four of nothing but turning.
  ASSERT_TRUE(wait_for([&] { return paces().size() >= 6; }, 10000ms)) << errors();
  const std::vector<Pace> p = paces();
  // 70 a second. A busy machine may make the program late for some
  // retraces in any second, but not in all four; a program paced to every
  // other retrace draws at most 36 in every second.
  int best = 0;
  for (size_t i = 2; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(p[i].frames, 40);
    EXPECT_LE(p[i].frames, 71);
    EXPECT_GT(p[i].pictures, 40);
    EXPECT_LE(p[i].pictures, p[i].frames + 1);
    EXPECT_GT(p[i].cpu, 0.0);
    EXPECT_LT(p[i].cpu, 100.0);
    best = std::max(best, std::min(p[i].frames, p[i].pictures));
  }
  EXPECT_GE(best, 66) << errors();
  // Drawing the picture itself, as on this X server without direct
  // rendering, the window loads no OpenGL and stays small.
  const std::string maps = testsupport::read_file("/proc/" + std::to_string(probe) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* gl : {"libGL", "libEGL", "/dri/", "libLLVM"})
    EXPECT_EQ(maps.find(gl), std::string::npos) << gl << " is loaded";
  const long resident = resident_kb(probe);
  EXPECT_GE(resident, 0);
  EXPECT_LT(resident, resident_limit_kb);
  x("xdotool key Escape");
  x("xdotool key ctrl+q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 0);
  probe = -1;
}

// `kaloskop FILE` on a file of another format: its view, the converter's
// lines on standard error, and neither the converter's plugins nor the film
// libraries in the viewer until a film is made.
class OpenedFileTest : public PaceTest {
 protected:
  std::vector<std::string> arguments() override {
    return {dir.write("water.xyz", "3\nwater\nO 0 0 0.117\nH 0 0.757 -0.467\nH 0 -0.757 -0.467\n")};
  }
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"KALOSKOP_STATS", "1"},
            {"HOME", dir.mkdir("user")},
            {"KALOSKOP_SHOTS", dir.mkdir("films")},
            {"KALOSKOP_SCRIPT", dir.write("turn.txt", "wait 300\nkey 0\n")}};
  }
  std::string maps() const {
    return testsupport::read_file("/proc/" + std::to_string(probe) + "/maps");
  }
};

TEST_F(OpenedFileTest, TheViewerHoldsNeitherTheConverterNorTheFilmLibrariesUntilAFilmIsMade) {
  ASSERT_TRUE(wait_for([&] { return paces().size() >= 3; }, 10000ms)) << errors();
  EXPECT_NE(errors().find("water.xyz: warning: bonds perceived"), std::string::npos) << errors();
  for (const char* library : {"/openbabel/", "libavcodec", "libavformat", "libswscale", "libgif"})
    EXPECT_EQ(maps().find(library), std::string::npos) << library << " is loaded";
  const long resident = resident_kb(probe);
  EXPECT_GE(resident, 0);
  EXPECT_LT(resident, resident_limit_kb);

  x("xdotool key ctrl+F6");
  ASSERT_TRUE(
      wait_for([&] { return errors().find("kaloskop: recording") != std::string::npos; }, 5000ms))
      << errors();
  EXPECT_NE(maps().find("libavcodec"), std::string::npos);
  std::this_thread::sleep_for(500ms);
  x("xdotool key ctrl+F6");
  x("xdotool key Escape");
  x("xdotool key ctrl+q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 0) << errors();
  probe = -1;
  std::vector<std::filesystem::path> films;
  for (const auto& e : std::filesystem::directory_iterator(dir.path + "/films"))
    films.push_back(e.path());
  ASSERT_EQ(films.size(), 1u) << errors();
  EXPECT_GT(std::filesystem::file_size(films[0]), 1000u) << films[0];
}

// Without a display SDL falls back to a video driver that shows nothing:
// that counts as no display, unless the user asked for it by name. (In a
// child: the display libraries SDL tries and unloads again on the way keep
// allocations that a leak report can no longer name.)
TEST(NoDisplay, AnInvisibleVideoDriverCountsAsNoDisplayUnlessAskedFor) {
  ASSERT_TRUE(std::filesystem::exists(probe_path)) << probe_path;
  pc::testing::TempDir dir;
  const std::string out = dir.path + "/out.txt", err = dir.path + "/err.txt";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  struct Case {
    const char* driver;  // SDL_VIDEODRIVER, or nothing
    bool opens;
  } cases[] = {{nullptr, false}, {"offscreen", true}, {"x11,offscreen", true}};
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> env = {{"KALOSKOP_DISPLAY", "window"},
                                                            {"ASAN_OPTIONS", asan_options}};
    if (c.driver) env.emplace_back("SDL_VIDEODRIVER", c.driver);
    const pid_t pid = spawn(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR", probe_path}, env,
        out, err);
    if (c.opens) {
      EXPECT_TRUE(
          wait_for([&] { return testsupport::read_file(out).find("ready\n") != std::string::npos; },
                   10000ms))
          << c.driver << ": " << testsupport::read_file(err);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      continue;
    }
    EXPECT_EQ(wait_exit(pid, 10000ms), 2);
    const std::string said = testsupport::read_file(err);
    EXPECT_NE(said.find("KALOSKOP_DISPLAY=headless"), std::string::npos) << said;
    // One line of ours and nothing of the display libraries'.
    EXPECT_TRUE(said.starts_with("kaloskop: no display")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(testsupport::read_file(out), "");
  }
}

// Started from the desktop's entry on a file that cannot be opened: no
// terminal shows standard error, so the converter's message stands on the
// program's red status line, and a key leads to the menu.
class DesktopStartTest : public WindowTest {
 protected:
  std::string program_path() override { return KALOSKOP_BINARY; }
  std::vector<std::string> arguments() override { return {dir.path + "/gone.pdb"}; }
  bool says_ready() override { return false; }
  std::vector<std::pair<std::string, std::string>> more_environment() override {
    return {{"HOME", dir.path}, {"XDG_CACHE_HOME", ""}, {"XDG_DATA_HOME", ""}};
  }
  // Pixels of a text colour in the rows of the picture between two fractions
  // of its height.
  int count_colour(const testsupport::Image& image, const uint8_t (&rgb)[3], double from,
                   double to) const {
    int n = 0;
    for (int y = int(image.height * from); y < int(image.height * to); ++y)
      for (int x = 0; x < image.width; ++x) n += std::equal(rgb, rgb + 3, image.at(x, y));
    return n;
  }
};

TEST_F(DesktopStartTest, TheFilesProblemStandsOnTheRedStatusLineThenTheMenuFollows) {
  const uint8_t red[3] = {0xAA, 0x00, 0x00}, blue[3] = {0x00, 0x00, 0xAA};
  testsupport::Image image;
  ASSERT_TRUE(wait_for(
      [&] { return screenshot(image) && count_colour(image, red, 0.9, 1.0) > 1000; }, 10000ms))
      << errors();
  EXPECT_EQ(count_colour(image, red, 0.0, 0.85), 0);
  EXPECT_NE(errors().find("kaloskop: " + dir.path + "/gone.pdb: no such file"), std::string::npos)
      << errors();
  x("xdotool key space");
  // The menu: its blue title bar at the top, the red line gone.
  EXPECT_TRUE(wait_for(
      [&] { return screenshot(image) && count_colour(image, blue, 0.0, 0.1) > 1000; }, 10000ms));
  EXPECT_EQ(count_colour(image, red, 0.9, 1.0), 0);
  x("xdotool key ctrl+q");
  EXPECT_EQ(wait_exit(probe, 10000ms), 0) << errors();
  probe = -1;
}

}  // namespace
