// One turn of the 847-atom cytochrome at 640x480 (180 frames at the default
// step of 2 degrees), the program's own view on the headless PC: the frames
// drawn and taken alone, then the same frames written as a GIF and as an
// MP4. The exports' cost is their time over the drawing's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/menu.h"
#include "frontend/desktop/prepare.h"
#include "frontend/desktop/record.h"
#include "frontend/export/capture.h"
#include "frontend/export/pipe.h"
#include "frontend/export/writer.h"
#include "state/optrec.h"

namespace {

namespace exporting = frontend::exporting;

// The program started from the built home, the view of CYTOCHRM.MOL at
// 640x480 as the first screen.
frontend::Launch cytochrome_view() {
  frontend::Launch launch;
  const std::string home = KALOSKOP_HOME_DIR;
  launch.program = home + "/kaloskop";
  std::string record;
  frontend::desktop::run_record("", home, frontend::desktop::FileType::mol, record);
  record[offsetof(state::toptions, resol)] = 2;
  launch.presented_path = home + "/kaloskop.cfg";
  launch.presented_content = record;
  launch.typed_ahead = frontend::desktop::keys_to_show(home, "CYTOCHRM.MOL");
  return launch;
}

void turn(benchmark::State& state, std::optional<exporting::Format> format) {
  std::string error;
  const std::optional<pc::Settings> settings = pc::read_settings(error);
  if (!settings) {
    state.SkipWithError(error.c_str());
    return;
  }
  exporting::ViewPlan plan;
  plan.launch = cytochrome_view();
  plan.frames = 180;
  const std::string path = "/tmp/bench_export_" + std::to_string(getpid()) + ".film";
  int frames = 0;
  for (auto _ : state) {
    std::unique_ptr<exporting::FilmPipe> pipe;
    frames = 0;
    const exporting::Capture how = exporting::capture_view(
        app::kaloskop_main, *settings, plan,
        [&](pc::vga::Picture& picture) {
          ++frames;
          if (!format) return true;
          if (pipe == nullptr) {
            exporting::FilmShape shape;
            shape.width = picture.width;
            shape.height = picture.height;
            std::string why;
            auto writer = exporting::open_film(*format, path, shape, why);
            if (writer == nullptr) return false;
            pipe = std::make_unique<exporting::FilmPipe>(std::move(writer), 16);
          }
          return pipe->put(picture);
        },
        nullptr, error);
    if (how != exporting::Capture::done || (pipe != nullptr && !pipe->close())) {
      state.SkipWithError(("the turn was not taken: " + error).c_str());
      break;
    }
  }
  std::remove(path.c_str());
  state.counters["frames"] = frames;
  state.counters["frame_rate"] =
      benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_turn_drawn(benchmark::State& s) { turn(s, std::nullopt); }
void BM_turn_gif(benchmark::State& s) { turn(s, exporting::Format::gif); }
void BM_turn_mp4(benchmark::State& s) { turn(s, exporting::Format::mp4); }

}  // namespace

// Wall time: the encoders work on threads beside the drawing.
BENCHMARK(BM_turn_drawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_turn_gif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_turn_mp4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
