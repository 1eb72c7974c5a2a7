/*
 * Keeps one status line on standard error by erasing it and writing the new text. Progress limits
 * how often it redraws, BatchProgress draws at each call, and StatusLine remembers whether there
 * is anything to erase.
 */
#include "frontend/export/progress.h"

#include <cstdio>

namespace frontend::exporting {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

void erase_line() { std::fputs("\r\033[K", stderr); }

}  // namespace

void StatusLine::show(const std::string& text) {
  if (!terminal) return;
  erase_line();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  shown = true;
}

void StatusLine::clear() {
  if (!shown) return;
  erase_line();
  std::fflush(stderr);
  shown = false;
}

void Progress::update(int frames_done, int frames_total) {
  if (!line.on_terminal()) return;
  const auto now = std::chrono::steady_clock::now();
  // Once done reaches total the interval no longer counts, so the final number is drawn.
  if (frames_done < frames_total && now - drawn < redraw_interval) return;
  drawn = now;
  const double seconds = std::chrono::duration<double>(now - started).count();
  char counts[128];
  // 250 frames after 5 seconds show as 50 frames a second.
  std::snprintf(counts, sizeof counts, ": %d of %d frames, %.0f frames a second", frames_done,
                frames_total, seconds > 0 ? frames_done / seconds : 0.0);
  line.show("kaloskop: " + name + counts);
}

void BatchProgress::update(size_t done) {
  char text[128];
  std::snprintf(text, sizeof text, "kaloskop: %zu of %zu films done", done, total);
  line.show(text);
}

}  // namespace frontend::exporting
