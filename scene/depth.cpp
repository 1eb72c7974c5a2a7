// Depth order: the atom list sorted far to near (ascending zk) before every
// frame, so that nearer balls cover what lies behind them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "scene/scene.h"

namespace scene {

using molecule::Patom;

// Quicksort with a middle pivot and two indices moving towards each other.
// The pivot is held by pointer so its key stays put while pointers move.
// Atoms at one depth compare by their numbers, so that their order does
// not depend on where the previous frame's sort left them.
void sort_range(int16_t l, int16_t r) {
  int16_t i = l, j = r;
  const molecule::ptatom pivot = Patom[(l + r) / 2];
  const double p = pivot->zk;
  const uint16_t pn = pivot->number;
  auto before_pivot = [&](const molecule::tatom* a) {
    return a->zk < p || (a->zk == p && a->number < pn);
  };
  auto after_pivot = [&](const molecule::tatom* a) {
    return p < a->zk || (a->zk == p && pn < a->number);
  };
  do {
    while (before_pivot(Patom[i])) ++i;
    while (after_pivot(Patom[j])) --j;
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

namespace {

// When no two depths are equal (and none is NaN) there is only one
// ascending order, so any sort gives the quicksort's result; equal depths
// are left to the quicksort, which orders them by atom number. The fast
// sort spreads the atoms over four buckets per atom by depth (a counting
// pass without branches to mispredict), then an insertion sort mends the
// order inside the buckets, which hold one atom or none nearly always:
// with one bucket per atom the mending's mispredicted moves cost more
// than the three more buckets.
struct Keyed {
  double zk;
  molecule::ptatom atom;
};
Keyed keyed[molecule::maxatoms];
double depth[molecule::maxatoms];
int16_t bucket_of[molecule::maxatoms];
constexpr int spread = 4;
// Rounded up to whole groups of four, for running_sums.
int16_t bucket_start[(spread * molecule::maxatoms + 1 + 3) / 4 * 4];

// bucket_start[0..count) replaced by its running sums, four at a time in
// one 64-bit word: the sums within each group do not wait for the groups
// before, only the group's total is carried on. No sum exceeds the atom
// count, so no lane carries into the next.
void running_sums(int count) {
  static_assert(std::endian::native == std::endian::little, "the first bucket in the low lane");
  constexpr uint64_t ones = 0x0001000100010001;
  uint64_t before = 0;  // the sum of all groups before, in the lowest lane
  for (int b = 0; b < count; b += 4) {
    uint64_t x;
    std::memcpy(&x, bucket_start + b, sizeof x);
    x += x << 16;
    x += x << 32;
    const uint64_t sums = x + before * ones;
    std::memcpy(bucket_start + b, &sums, sizeof sums);
    before += x >> 48;
  }
}

bool sorted_without_ties(int n) {
  double lo = Patom[1]->zk, hi = lo;
  for (int k = 0; k < n; ++k) {
    const double z = Patom[k + 1]->zk;
    if (z != z) return false;  // NaN
    depth[k] = z;
    lo = z < lo ? z : lo;
    hi = z > hi ? z : hi;
  }
  if (n == 1) return true;
  if (!(hi > lo)) return false;  // all at one depth
  const int m = spread * n;
  const double scale = (m - 1) / (hi - lo);
  std::fill(bucket_start, bucket_start + (m + 1 + 3) / 4 * 4, int16_t(0));
  for (int k = 0; k < n; ++k) {
    const double t = (depth[k] - lo) * scale;  // NaN or too large: last bucket
    const int b = t < m - 1 ? int(t) : m - 1;
    bucket_of[k] = int16_t(b);
    ++bucket_start[b + 1];
  }
  running_sums(m + 1);
  for (int k = 0; k < n; ++k) keyed[bucket_start[bucket_of[k]]++] = {depth[k], Patom[k + 1]};
  // Should the depths crowd into few buckets, the insertion sort would take
  // quadratic time: past a budget of moves the rest goes to std::sort.
  long budget = 16L * n;
  for (int k = 1; k < n; ++k) {
    if (!(keyed[k].zk < keyed[k - 1].zk)) continue;  // in order already, nearly always
    const Keyed v = keyed[k];
    int at = k;
    do {
      keyed[at] = keyed[at - 1];
      --at;
    } while (at > 0 && v.zk < keyed[at - 1].zk);
    keyed[at] = v;
    budget -= k - at;
    if (budget < 0) {
      std::sort(keyed, keyed + n, [](const Keyed& a, const Keyed& b) { return a.zk < b.zk; });
      break;
    }
  }
  for (int k = 1; k < n; ++k)
    if (keyed[k].zk == keyed[k - 1].zk) return false;
  for (int k = 0; k < n; ++k) Patom[k + 1] = keyed[k].atom;
  return true;
}

}  // namespace

void sortz() {
  const int n = molecule::atomzahl;
  if (n < 1) return;
  if (n <= molecule::maxatoms && sorted_without_ties(n)) return;
  sort_range(1, int16_t(n));
}

}  // namespace scene
