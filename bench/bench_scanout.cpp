// Scan-out speed: an 800x600 256-colour screen and the 80x25 text screen
// into an RGB frame, as the window does at every retrace.
#include <benchmark/benchmark.h>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

pc::Settings bench_settings() {
  pc::Settings s;
  // The 800x600 benchmark sets its mode and banks through VESA BIOS calls (AX = 4Fxxh), so the
  // adapter must answer them.
  s.adapter = pc::Adapter::vesa;
  return s;
}

void BM_Scanout800x600(benchmark::State& state) {
  pc::testing::Booted pc(bench_settings());
  pc::Regs r;
  // VESA set mode: 103h is 800x600 in 256 colours.
  r.ax = 0x4F02, r.bx = 0x103;
  pc::int10(r);
  // At a byte a pixel the screen takes 480000 bytes; seven banks of 64 KB hold 458752, so the
  // eighth is needed.
  for (uint16_t bank = 0; bank < 8; ++bank) {
    r.ax = 0x4F05, r.bx = 0, r.dx = bank;
    pc::int10(r);
    uint8_t* w = pc::vga::video_window();
    // The byte wraps at 256: in bank 0, pixel 37 gets 259 - 256 = 3.
    for (uint32_t i = 0; i < pc::vga::window_size; ++i) w[i] = uint8_t(i * 7 + bank);
  }
  pc::Frame frame;
  for (auto _ : state) {
    pc::vga::scanout(frame);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_Scanout800x600);

void BM_ScanoutText(benchmark::State& state) {
  pc::testing::Booted pc(bench_settings());
  // One line fewer than the 25 rows, which leaves a row for the last line's newline.
  for (int i = 0; i < 24; ++i)
    pc::console::writeln("The quick brown fox jumps over the lazy dog 0123456789");
  pc::Frame frame;
  for (auto _ : state) {
    pc::vga::scanout(frame, true);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
  // Counted in pixels: 80x25 cells of 8x16.
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}
BENCHMARK(BM_ScanoutText);

}  // namespace

BENCHMARK_MAIN();
