// The window's own scaling without a GPU: a 256-colour picture of each of
// the four resolutions into a 640x480 window in the sharp look, from
// scratch, and with one row in ten changed since the picture before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/window_scale.h"

namespace {

void BM_WindowScale(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool some_rows = state.range(2) != 0;
  std::vector<uint8_t> before(size_t(w) * h), after;
  for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 7 + i / size_t(w));
  after = before;
  for (int y = 0; y < h; y += 10) after[size_t(y) * w] ^= 1;
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
  frontend::Scaler scaler;
  scaler.plan(w, h, 640, 480, true);
  std::vector<uint8_t> target(size_t(640) * 480 * 4);
  scaler.scale(before.data(), lut, target.data(), 640 * 4);
  for (auto _ : state) {
    scaler.scale(after.data(), lut, target.data(), 640 * 4, some_rows ? before.data() : nullptr);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WindowScale)
    ->ArgNames({"w", "h", "changed_rows_only"})
    ->Args({320, 200, 0})
    ->Args({640, 400, 0})
    ->Args({640, 480, 0})
    ->Args({800, 600, 0})
    ->Args({800, 600, 1});

}  // namespace

BENCHMARK_MAIN();
