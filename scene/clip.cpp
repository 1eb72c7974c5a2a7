// Bond line clipping against the screen, in 32-bit integers on endpoints
// widened from 16 bits; only the slope is a floating-point value.
#include <cmath>
#include <cstdint>

#include "fastgraf/fastgraf.h"
#include "scene/scene.h"

namespace scene {

namespace {

// Each endpoint moves at most twice (to an x edge, then to a y edge); a
// rounding that keeps a point outside must not keep the loop running.
constexpr int max_moves = 8;

int32_t rounded(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return int32_t(std::nearbyint(v));
}

int32_t add(int32_t a, int32_t b) {
  const int64_t s = int64_t(a) + b;
  return s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : int32_t(s);
}

}  // namespace

bool clip2(TLine& l) {
  const int32_t xmin = 0, ymin = 0;
  const int32_t xmax = fastgraf::GetMaxX(), ymax = fastgraf::GetMaxY();
  const auto outcode = [&](int32_t x, int32_t y) {
    int c = 0;
    if (x < xmin) c += 1;
    else if (x > xmax) c += 2;
    if (y < ymin) c += 4;
    else if (y > ymax) c += 8;
    return c;
  };

  int32_t x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
  int c1 = outcode(x1, y1), c2 = outcode(x2, y2);
  if ((c1 | c2) == 0) return true;  // wholly on the screen: l stays as it is
  const bool vertical = x2 == x1;
  const double m = vertical ? 0.0 : double(y2 - y1) / double(x2 - x1);
  for (int moves = 0; moves <= max_moves; ++moves) {
    if (c1 == 0 && c2 == 0) {
      l = {int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
      return true;
    }
    if ((c1 & c2) != 0) return false;
    const int c = c1 != 0 ? c1 : c2;
    int32_t x, y;
    if (c & 1) {
      x = xmin;
      y = add(y1, rounded((xmin - x1) * m));
    } else if (c & 2) {
      x = xmax;
      y = add(y1, rounded((xmax - x1) * m));
    } else if (c & 4) {
      y = ymin;
      x = vertical ? x1 : add(x1, rounded((ymin - y1) / m));
    } else {
      y = ymax;
      x = vertical ? x1 : add(x1, rounded((ymax - y1) / m));
    }
    if (c == c1) {
      x1 = x;
      y1 = y;
      c1 = outcode(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = outcode(x2, y2);
    }
  }
  return false;
}

}  // namespace scene
