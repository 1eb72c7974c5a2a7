// Where the picture goes in a window's drawing area, for every presenter
// of every host: in the largest 4:3 box that fits, black bars around it,
// enlarged sharply (whole multiples of each pixel, then a smooth last
// fraction), by whole multiples only, or every pixel to the nearest.
#pragma once

#include <array>

#include "frontend/settings.h"

namespace frontend {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
  bool empty() const { return w <= 0 || h <= 0; }
};

// The largest 4:3 rectangle centred in w x h.
Rect letterbox(int w, int h);

struct Placement {
  Rect place;  // the picture's rectangle; empty: nothing to draw, all black
  // The picture is enlarged by kx and ky first, each pixel to a block, then
  // to `place`: smoothly when `smooth`, else every pixel to the nearest.
  int kx = 1, ky = 1;
  bool smooth = false;
};

// A `pw` x `ph` picture in a `w` x `h` area. `integer` in an area smaller
// than the picture scales as `sharp` does.
Placement place_picture(int w, int h, int pw, int ph, Scale scale);

// The four black bars of a w x h area around `place` (some may be empty).
std::array<Rect, 4> bars_around(int w, int h, Rect place);

// The size a window opens at on a desktop whose usable part is w x h: the
// largest whole multiple of 640x480 that fits in nine tenths of it; a
// desktop smaller than that gets the 4:3 box that fits, 320x240 at least.
Rect first_window_size(int usable_w, int usable_h);

}  // namespace frontend
