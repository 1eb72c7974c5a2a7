// The window's own scaling without a GPU: a 256-colour picture of each of
// the four resolutions into a 640x480 window in the sharp look, from
// scratch; with one pixel in every tenth row changed since the picture
// before; and with a block in the middle changed, as a turning molecule
// changes the screen (two fifths of the width, three fifths of the height).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/window_scale.h"

namespace {

enum Changed { everything = 0, some_rows = 1, middle = 2 };

void BM_WindowScale(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto changed = Changed(state.range(2));
  std::vector<uint8_t> before(size_t(w) * h), after;
  for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 7 + i / size_t(w));
  after = before;
  if (changed == some_rows)
    for (int y = 0; y < h; y += 10) after[size_t(y) * w] ^= 1;
  if (changed == middle)
    for (int y = h / 5; y < h * 4 / 5; ++y)
      for (int x = w * 3 / 10; x < w * 7 / 10; ++x) after[size_t(y) * w + size_t(x)] ^= 0x55;
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
  frontend::Scaler scaler;
  scaler.plan(w, h, 640, 480, true);
  std::vector<uint8_t> target(size_t(640) * 480 * 4);
  scaler.scale(before.data(), lut, target.data(), 640 * 4);
  for (auto _ : state) {
    scaler.scale(after.data(), lut, target.data(), 640 * 4,
                 changed == everything ? nullptr : before.data());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WindowScale)
    ->ArgNames({"w", "h", "changed"})
    ->Args({320, 200, everything})
    ->Args({640, 400, everything})
    ->Args({640, 480, everything})
    ->Args({800, 600, everything})
    ->Args({800, 600, some_rows})
    ->Args({320, 200, middle})
    ->Args({640, 400, middle})
    ->Args({640, 480, middle})
    ->Args({800, 600, middle});

}  // namespace

BENCHMARK_MAIN();
