/*
 * Computes in whole pixels where a picture, its black bars and a new window go. Everything is a
 * pure function of the sizes given, and the 4:3 box is the base for both the picture's place and a
 * small desktop's window.
 */
#include "frontend/placement.h"

#include <algorithm>
#include <cstdint>

namespace frontend {

Rect letterbox(int w, int h) {
  Rect r{0, 0, w, h};
  // Compares w/h with 4/3 without dividing, in 64 bits against overflow. 1920x1080 gives 5760 >
  // 4320, so the box is 1440 wide with x = 240.
  if (int64_t(w) * 3 > int64_t(h) * 4) {
    r.w = int(int64_t(h) * 4 / 3);
  } else {
    r.h = int(int64_t(w) * 3 / 4);
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

Placement place_picture(int w, int h, int pw, int ph, Scale scale) {
  Placement p;
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return p;
  // 0 when the picture is larger than the area in either direction; integer scaling then falls
  // through to the 4:3 box.
  const int k = std::min(w / pw, h / ph);
  if (scale == Scale::integer && k >= 1) {
    p.place = {(w - pw * k) / 2, (h - ph * k) / 2, pw * k, ph * k};
    p.kx = p.ky = k;
    return p;
  }
  p.place = letterbox(w, h);
  if (scale == Scale::nearest) return p;
  p.kx = std::max(1, p.place.w / pw);
  p.ky = std::max(1, p.place.h / ph);
  // At whole multiples both ways, the smooth step would change nothing.
  p.smooth = p.kx * pw != p.place.w || p.ky * ph != p.place.h;
  return p;
}

std::array<Rect, 4> bars_around(int w, int h, Rect place) {
  if (place.empty()) return {Rect{0, 0, w, h}, Rect{}, Rect{}, Rect{}};
  // Top and bottom take the full width, the sides only the picture's height, so the bars never
  // overlap.
  return {Rect{0, 0, w, place.y}, Rect{0, place.y + place.h, w, h - place.y - place.h},
          Rect{0, place.y, place.x, place.h},
          Rect{place.x + place.w, place.y, w - place.x - place.w, place.h}};
}

Rect first_window_size(int usable_w, int usable_h) {
  Rect size{0, 0, 640, 480};
  if (usable_w <= 0 || usable_h <= 0) return size;
  const int w = usable_w * 9 / 10, h = usable_h * 9 / 10;
  // 1920x1080 leaves 1728x972, so k is 2 and the window 1280x960.
  const int k = std::min(w / 640, h / 480);
  if (k >= 1) {
    size.w = 640 * k;
    size.h = 480 * k;
  } else {
    const Rect fit = letterbox(w, h);
    size.w = std::max(320, fit.w);
    size.h = std::max(240, fit.h);
  }
  return size;
}

}  // namespace frontend
