// Depth order: the atom list sorted far to near (ascending zk) before every
// frame, so that nearer balls cover what lies behind them.
#include "scene/scene.h"

namespace scene {

using molecule::Patom;

// Quicksort with a middle pivot and two indices moving towards each other.
// The pivot is held by pointer so its key stays put while pointers move.
void sort_range(int16_t l, int16_t r) {
  int16_t i = l, j = r;
  const molecule::ptatom pivot = Patom[(l + r) / 2];
  const double p = pivot->zk;
  do {
    while (Patom[i]->zk < p) ++i;
    while (p < Patom[j]->zk) --j;
    if (i <= j) {
      const molecule::ptatom t = Patom[i];
      Patom[i] = Patom[j];
      Patom[j] = t;
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) sort_range(l, j);
  if (i < r) sort_range(i, r);
}

void sortz() {
  if (molecule::atomzahl >= 1) sort_range(1, int16_t(molecule::atomzahl));
}

}  // namespace scene
