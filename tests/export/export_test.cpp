// kaloskop --export: the films hold the program's own frames (as headless
// shots show them), as many as asked, in the asked shape, and a failed or
// interrupted export leaves no file.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Image;

const std::string home = KALOSKOP_HOME_DIR;

struct Ran {
  int status = -1;  // -1: killed or not started
  std::string err;
};

struct Limits {
  long file_bytes = -1;            // largest file the export may write (a full disk)
  bool stop_once_writing = false;  // SIGTERM once the film's partial file is there
};

// Where the runs convert the files given, instead of the user's own cache:
// one folder for the whole test program, removed at its end.
const std::string& cache_folder() {
  static const struct Cache {
    std::string path;
    Cache() {
      char name[] = "/tmp/ksexpcacheXXXXXX";
      if (mkdtemp(name) != nullptr) path = name;
    }
    ~Cache() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  } cache;
  return cache.path;
}

// Starts the program with `args`, its cache and data homes in the tests'
// cache folder; `in_child` sets up the rest of the child before it runs.
template <class Setup>
pid_t start_program(const std::vector<std::string>& args, Setup in_child) {
  std::vector<std::string> all = {KALOSKOP_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cache = cache_folder();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("XDG_DATA_HOME", cache.c_str(), 1);
    in_child();
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs the program with `args` in `folder`, standard error to a file.
Ran run(const std::vector<std::string>& args, const std::string& folder, Limits limits = {},
        const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Ran ran;
  const std::string err_path = folder + "/.stderr";
  const pid_t pid = start_program(args, [&] {
    FILE* err = std::freopen(err_path.c_str(), "w", stderr);
    if (err == nullptr || chdir(folder.c_str()) != 0) _exit(127);
    for (const char* name :
         {"KALOSKOP_DISPLAY", "KALOSKOP_SCRIPT", "KALOSKOP_SHOTS", "KALOSKOP_ADAPTER",
          "KALOSKOP_VIDEOMEM", "KALOSKOP_VBE", "KALOSKOP_MOUSE", "KALOSKOP_CPU", "KALOSKOP_SCALE"})
      unsetenv(name);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (limits.file_bytes >= 0) {
      // Writing past the limit fails as on a full disk, instead of killing.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(limits.file_bytes), rlim_t(limits.file_bytes)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
  });
  if (limits.stop_once_writing) {
    // The signal comes while the film is being written, however long a
    // loaded machine takes to get there.
    const auto writing = [&] {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(".part")) return true;
      }
      return false;
    };
    for (int waited_ms = 0; waited_ms < 60'000 && !writing(); waited_ms += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGTERM);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ran.err = testsupport::read_file(err_path);
  fs::remove(err_path);
  return ran;
}

struct Gif {
  int width = 0, height = 0;
  std::vector<Image> frames;  // each as a viewer shows it
  std::vector<int> delays_cs;
  bool loops_for_ever = false;
};

// Decodes a GIF as a viewer plays it: each image laid on the last picture.
bool read_gif(const std::string& path, Gif& out) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return false;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &code);
    return false;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  Image canvas;
  canvas.width = out.width;
  canvas.height = out.height;
  canvas.rgb.assign(size_t(out.width) * out.height * 3, 0);
  bool ok = true;
  for (int i = 0; i < gif->ImageCount && ok; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        out.loops_for_ever =
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.delays_cs.push_back(control.DelayTime);
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    ok = map != nullptr && d.Left + d.Width <= out.width && d.Top + d.Height <= out.height;
    for (int y = 0; ok && y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType& c = map->Colors[image.RasterBits[size_t(y) * d.Width + x]];
        uint8_t* px = &canvas.rgb[(size_t(d.Top + y) * out.width + d.Left + x) * 3];
        px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue;
      }
    out.frames.push_back(canvas);
  }
  DGifCloseFile(gif, &code);
  return ok;
}

// What ffprobe says of a film's video stream: codec, size, pixel format,
// decoded frames.
std::string probe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 '" +
      path + "' 2>&1";
  return testsupport::command_output(command);
}

bool same_pixels(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Files in `folder` other than the test's own.
std::vector<std::string> left_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/ksexpXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string at(const std::string& name) const { return folder + "/" + name; }
  std::string folder;
};

// The headless program's shots of the caffeine view: first as it opens,
// then after each of `steps` presses of `key` (one rotation step each).
testsupport::RunResult shots_after_steps(const std::string& key, int steps) {
  const std::vector<std::string> list = testsupport::home_files(".DAT");
  std::string script = "wait 1500\nkey home\n";
  for (const std::string& name : list) {
    if (name == "CAFFEINE.DAT") break;
    script += "key down\n";
  }
  script += "key enter\nwait 300\nshot step0\n";
  for (int k = 1; k <= steps; ++k)
    script += "key " + key + "\nwait 100\nshot step" + std::to_string(k) + "\n";
  testsupport::RunOptions options;
  options.script = script + "key esc\nwait 300\nkey ctrl-q\n";
  return testsupport::run_kaloskop(options);
}

TEST_F(ExportTest, GifFramesAreTheViewsShotsStepByStep) {
  struct Case {
    const char* axis;
    const char* key;  // the one-step key that turns the view the same way
  };
  for (const Case c : {Case{"y", "right"}, Case{"x", "down"}}) {
    SCOPED_TRACE(c.axis);
    const int steps = 3;
    const testsupport::RunResult shots = shots_after_steps(c.key, steps);
    ASSERT_EQ(shots.status, 0) << shots.err;
    const std::string out = at(std::string("turn-") + c.axis + ".gif");
    const Ran ran = run({"--export", out, home + "/CAFFEINE.DAT", "--axis", c.axis, "--frames",
                         std::to_string(steps + 1)},
                        folder);
    ASSERT_EQ(ran.status, 0) << ran.err;
    Gif gif;
    ASSERT_TRUE(read_gif(out, gif));
    ASSERT_EQ(gif.frames.size(), size_t(steps + 1));
    for (int k = 0; k <= steps; ++k) {
      Image shot;
      ASSERT_TRUE(testsupport::shot_png(shots, "step" + std::to_string(k), shot));
      EXPECT_TRUE(same_pixels(gif.frames[size_t(k)], shot)) << "frame " << k;
    }
    EXPECT_FALSE(same_pixels(gif.frames[0], gif.frames[1]));
  }
}

TEST_F(ExportTest, AGifTurnHasItsFramesDelayAndNoSeam) {
  // A step of 10 degrees: 36 frames a turn. One more frame than a turn
  // comes back to the first exactly.
  const std::string turn = at("turn.gif"), more = at("more.gif");
  Ran ran = run({"--export", turn, home + "/CAFFEINE.MOL", "--step", "10"}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err.find("hundredths"), std::string::npos) << ran.err;
  ran = run(
      {"--export", more, home + "/CAFFEINE.MOL", "--step", "10", "--frames", "37", "--fps", "30"},
      folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Gif a, b;
  ASSERT_TRUE(read_gif(turn, a));
  ASSERT_TRUE(read_gif(more, b));
  ASSERT_EQ(a.frames.size(), 36u);
  ASSERT_EQ(b.frames.size(), 37u);
  EXPECT_TRUE(a.loops_for_ever);
  EXPECT_EQ(a.delays_cs, std::vector<int>(36, 4));  // 25 frames a second
  EXPECT_EQ(b.delays_cs, std::vector<int>(37, 3));  // 30 a second, rounded to 3/100 s
  EXPECT_NE(ran.err.find("hundredths"), std::string::npos) << ran.err;
  for (size_t k = 0; k < 36; ++k) EXPECT_TRUE(same_pixels(a.frames[k], b.frames[k])) << k;
  EXPECT_TRUE(same_pixels(b.frames[36], a.frames[0]));
  EXPECT_FALSE(same_pixels(a.frames[35], a.frames[0]));
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 480);
}

TEST_F(ExportTest, PngIsTheFirstFrameEnlargedSharply) {
  const std::string gif_path = at("first.gif"), png_path = at("first.png");
  ASSERT_EQ(run({"--export", gif_path, home + "/BENZENE.MOL", "--frames", "2", "--mode", "320x200"},
                folder)
                .status,
            0);
  const Ran ran = run(
      {"--export", png_path, home + "/BENZENE.MOL", "--mode", "320x200", "--scale", "3"}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Gif gif;
  Image still;
  ASSERT_TRUE(read_gif(gif_path, gif));
  ASSERT_TRUE(testsupport::read_png(png_path, still));
  ASSERT_EQ(gif.width, 320);
  ASSERT_EQ(still.width, 960);
  ASSERT_EQ(still.height, 600);
  const Image& first = gif.frames[0];
  bool same = true;
  for (int y = 0; y < still.height && same; ++y)
    for (int x = 0; x < still.width && same; ++x)
      same = std::memcmp(still.at(x, y), first.at(x / 3, y / 3), 3) == 0;
  EXPECT_TRUE(same);
}

TEST_F(ExportTest, VideosDecodeToTheAskedSizeCodecAndFrames) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* probed;
  };
  const Case cases[] = {
      {"turn.mp4", {"--step", "10"}, "h264,640,480,yuv420p,36"},
      {"big.mp4", {"--frames", "7", "--mode", "320x200", "--scale", "2"}, "h264,640,400,yuv420p,7"},
      {"turn.webm", {"--frames", "12", "--mode", "640x400"}, "vp9,640,400,yuv420p,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--export", at(c.name), home + "/GLYCINE.MOL"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Ran ran = run(args, folder);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(probe(at(c.name)), c.probed);
    // The first frame, decoded, is the still's picture up to what 4:2:0 and
    // the encoder lose: close on average, and black where the screen is.
    std::vector<std::string> still = {"--export", at("still.png"), home + "/GLYCINE.MOL",
                                      "--force"};
    still.insert(still.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(still, folder).status, 0);
    const std::string decoded = at("decoded.png");
    ASSERT_EQ(
        std::system(
            ("ffmpeg -v error -y -i '" + at(c.name) + "' -frames:v 1 '" + decoded + "'").c_str()),
        0);
    Image want, got;
    ASSERT_TRUE(testsupport::read_png(at("still.png"), want));
    ASSERT_TRUE(testsupport::read_png(decoded, got));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Over the molecule's own pixels (not the black around), where a wrong
    // colour matrix or exchanged chroma planes would show.
    double difference = 0;
    size_t drawn = 0;
    for (size_t i = 0; i < want.rgb.size(); i += 3) {
      if (want.rgb[i] + want.rgb[i + 1] + want.rgb[i + 2] < 120) continue;
      ++drawn;
      for (size_t k = 0; k < 3; ++k) difference += std::abs(want.rgb[i + k] - got.rgb[i + k]);
    }
    ASSERT_GT(drawn, 1000u);
    EXPECT_LT(difference / double(drawn * 3), 8.0);
    EXPECT_LE(got.at(2, 2)[0] + got.at(2, 2)[1] + got.at(2, 2)[2], 6);
    fs::remove(at("still.png"));
    fs::remove(decoded);
  }
}

TEST_F(ExportTest, BadRequestsAndFailedWritesLeaveNoFile) {
  std::FILE* blocker = std::fopen(at("plain").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Limits limits;
    int status;
    const char* said;
  };
  const std::string mol = home + "/CYTOCHRM.MOL";
  const Case cases[] = {
      {"unknown extension", {"--export", "film.avi", mol}, {}, 2, "gif, png, mp4, webm"},
      {"unknown format",
       {"--export", "out/", "--format", "mkv", mol},
       {},
       2,
       "gif, png, mp4, webm"},
      {"folder without format", {"--export", "out/", mol}, {}, 2, "--format"},
      {"bad mode", {"--export", "a.gif", mol, "--mode", "1024x768"}, {}, 2, "640x480"},
      {"no such folder", {"--export", "missing/a.gif", mol}, {}, 1, "cannot write"},
      {"a file as folder", {"--export", "plain/a.gif", mol}, {}, 1, "cannot write"},
      {"full disk", {"--export", "full.gif", mol}, {1000000, false}, 1, "cannot write full.gif"},
      {"full disk, mp4",
       {"--export", "full.mp4", mol},
       {1000000, false},
       1,
       "cannot write full.mp4"},
      {"signal", {"--export", "long.mp4", mol, "--frames", "100000"}, {-1, true}, 1, "interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = run(c.args, folder, c.limits);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    EXPECT_EQ(left_in(folder), std::vector<std::string>{"plain"});
  }
}

TEST_F(ExportTest, AnExistingOutputIsReplacedOnlyWithForce) {
  const std::string out = at("kept.gif");
  {
    std::FILE* f = std::fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
  }
  Ran ran = run({"--export", out, home + "/GLYCINE.MOL", "--frames", "2"}, folder);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("--force"), std::string::npos) << ran.err;
  EXPECT_EQ(testsupport::read_file(out), "mine");
  ran = run({"--export", out, home + "/GLYCINE.MOL", "--frames", "2", "--force"}, folder);
  EXPECT_EQ(ran.status, 0) << ran.err;
  Gif gif;
  EXPECT_TRUE(read_gif(out, gif));
  EXPECT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(left_in(folder), std::vector<std::string>{"kept.gif"});
}

TEST_F(ExportTest, ManyFilesGiveOneFilmEachAndReportTheFailed) {
  const Ran ran = run({"--export", "films/", "--format", "gif", "-j", "2", "--frames", "3",
                       home + "/GLYCINE.MOL", home + "/BENZENE.DAT", home + "/NOSUCH.MOL"},
                      folder);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("NOSUCH.MOL"), std::string::npos) << ran.err;
  EXPECT_EQ(left_in(at("films")), (std::vector<std::string>{"benzene.gif", "glycine.gif"}));
  // Standard error is no terminal: the lines naming the films, no progress.
  EXPECT_NE(ran.err.find("wrote films/glycine.gif"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find('\r'), std::string::npos) << ran.err;
  for (const char* name : {"benzene.gif", "glycine.gif"}) {
    Gif gif;
    EXPECT_TRUE(read_gif(at("films/") + name, gif)) << name;
    EXPECT_EQ(gif.frames.size(), 3u) << name;
  }
}

// Two molecules in one SDF file, as the converter reads it.
const char* const two_molecules = R"(water
  made in the test

  3  2  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.1173 O   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.7572   -0.4692 H   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000   -0.7572   -0.4692 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  1  3  1  0
M  END
$$$$
ethyne
  made in the test

  4  3  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.6000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.0000   -0.6000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.0000    1.6600 H   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.0000   -1.6600 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  3  0
  1  3  1  0
  2  4  1  0
M  END
$$$$
)";

TEST_F(ExportTest, AnyFileTheConverterReadsGivesAFilmAMolecule) {
  {
    std::FILE* f = std::fopen(at("two.sdf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(two_molecules, f);
    std::fclose(f);
  }
  Ran ran = run({"--export", "films/", "--format", "gif", "--step", "30", at("two.sdf")}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(left_in(at("films")), (std::vector<std::string>{"ethyne.gif", "water.gif"}));
  for (const char* name : {"ethyne.gif", "water.gif"}) {
    Gif gif;
    ASSERT_TRUE(read_gif(at("films/") + name, gif)) << name;
    EXPECT_EQ(gif.frames.size(), 12u) << name;  // 360 / 30
  }
  // The converter's choices apply: without its hydrogens the water is one
  // ball, a picture of its own.
  ran = run({"--export", at("all.png"), at("two.sdf")}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  ran = run({"--export", at("bare.png"), at("two.sdf"), "--no-hydrogens"}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Image all, bare;
  ASSERT_TRUE(testsupport::read_png(at("all.png"), all));
  ASSERT_TRUE(testsupport::read_png(at("bare.png"), bare));
  EXPECT_FALSE(same_pixels(all, bare));
  // One output of a file of several molecules shows its first.
  Gif water;
  ASSERT_TRUE(read_gif(at("films/water.gif"), water));
  EXPECT_TRUE(same_pixels(all, water.frames[0]));
}

TEST_F(ExportTest, OnATerminalAProgressLineShowsAndGoes) {
  int terminal = -1, child_side = -1;
  ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
  const std::string out = at("turn.gif");
  const pid_t pid = start_program({"--export", out, home + "/GLYCINE.MOL"}, [&] {
    close(terminal);
    dup2(child_side, 2);
  });
  close(child_side);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(terminal);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said;
  // The line counts the frames, is drawn over in place, and is erased
  // before the line naming the film.
  EXPECT_NE(said.find("180 of 180 frames"), std::string::npos) << said;
  const size_t wrote = said.find("kaloskop: wrote " + out);
  ASSERT_NE(wrote, std::string::npos) << said;
  EXPECT_EQ(said.rfind("\r\033[K", wrote), wrote - 4) << said;
}

TEST_F(ExportTest, AConvertedFilesFilmStartsWithTheShotOfItsView) {
  // `kaloskop FILE` headless opens the same view the export draws.
  const std::string file = std::string(KALOSKOP_SOURCE_DIR) + "/data/molecules/caffeine.sdf";
  {
    std::FILE* f = std::fopen(at("script.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "wait 1500\nshot first\nkey right\nwait 100\nshot second\nkey esc\nwait 300\nkey ctrl-q\n",
        f);
    std::fclose(f);
  }
  Ran ran = run({file}, folder, {},
                {{"KALOSKOP_DISPLAY", "headless"},
                 {"KALOSKOP_SCRIPT", at("script.txt")},
                 {"KALOSKOP_SHOTS", folder}});
  ASSERT_EQ(ran.status, 0) << ran.err;
  ran = run({"--export", at("film.gif"), file, "--frames", "2"}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Gif gif;
  Image first, second;
  ASSERT_TRUE(read_gif(at("film.gif"), gif));
  ASSERT_TRUE(testsupport::read_png(at("first.png"), first));
  ASSERT_TRUE(testsupport::read_png(at("second.png"), second));
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_TRUE(same_pixels(gif.frames[0], first));
  EXPECT_TRUE(same_pixels(gif.frames[1], second));
}

}  // namespace
