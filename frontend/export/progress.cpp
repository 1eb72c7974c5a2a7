#include "frontend/export/progress.h"

#include <cstdio>

namespace frontend::exporting {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

void erase_line() { std::fputs("\r\033[K", stderr); }

}  // namespace

void Progress::update(int frames_done, int frames_total) {
  if (!terminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (frames_done < frames_total && now - drawn < redraw_interval) return;
  drawn = now;
  const double seconds = std::chrono::duration<double>(now - started).count();
  erase_line();
  std::fprintf(stderr, "kaloskop: %s: %d of %d frames, %.0f frames a second", name.c_str(),
               frames_done, frames_total, seconds > 0 ? frames_done / seconds : 0.0);
  std::fflush(stderr);
  shown = true;
}

void Progress::clear() {
  if (!shown) return;
  erase_line();
  std::fflush(stderr);
  shown = false;
}

void BatchProgress::update(size_t done) {
  if (!terminal) return;
  erase_line();
  std::fprintf(stderr, "kaloskop: %zu of %zu films done", done, total);
  std::fflush(stderr);
  shown = true;
}

void BatchProgress::clear() {
  if (!shown) return;
  erase_line();
  std::fflush(stderr);
  shown = false;
}

}  // namespace frontend::exporting
