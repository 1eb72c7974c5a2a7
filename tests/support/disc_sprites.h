// A stand-in set of ball sprites for tests and benchmarks that draw frames
// without the home directory's sprite file: sprite k is a disc of diameter
// 2k - 1, pixel values 1 to 15 from rim to centre, 0 outside.
#pragma once

#include <cmath>
#include <cstdint>

#include "fastgraf/fastgraf.h"
#include "state/globals.h"

namespace testsupport {

inline void free_disc_sprites() {
  for (int k = 1; k <= state::maxblob; ++k) {
    if (state::blob[k] != nullptr) fastgraf::FreeBitmap(state::blob[k]);
    state::blob[k] = nullptr;
  }
}

// Fills state::blob; false (and no sprites) when memory runs out.
inline bool make_disc_sprites() {
  for (int k = 1; k <= state::maxblob; ++k) {
    const int n = 2 * k - 1;
    fastgraf::PBitMap bm = fastgraf::AllocateBitmap(uint16_t(n), uint16_t(n));
    if (bm == nullptr) {
      free_disc_sprites();
      return false;
    }
    const double r = n / 2.0, c = (n - 1) / 2.0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double d = std::hypot(x - c, y - c);
        bm->map[y * n + x] = d < r ? uint8_t(1 + int(14 * (1 - d / r))) : 0;
      }
    state::blob[k] = bm;
  }
  return true;
}

}  // namespace testsupport
