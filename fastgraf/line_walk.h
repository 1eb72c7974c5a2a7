// Bresenham's walk of Line in closed form: where pixel i lies, what the
// error term is there, and where the walk passes from one bank into
// another, without walking to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace fastgraf {

// The walk: count = major + 1 pixels; after every pixel a minor step when
// the error term is not negative (and the term then less 2 x major), the
// term plus 2 x minor, and a major step but after the last. Before pixel
// i, floor((major + 2 minor i) / (2 major)) minor steps have been taken.
// x always grows, by one column per step along x.
struct Walk {
  int32_t major, minor;            // major > 0
  int32_t major_step, minor_step;  // bytes
  bool x_major, down;
  int64_t start;  // address of pixel 0
  int64_t x1;     // its column
  int32_t line;   // bytes per line

  int32_t count() const { return major + 1; }
  int32_t e0() const { return 2 * minor - major; }
  int64_t MinorSteps(int64_t i) const { return (major + 2 * int64_t(minor) * i) / (2 * major); }
  int64_t AddressAt(int64_t i) const { return start + i * major_step + MinorSteps(i) * minor_step; }
  int32_t ErrorAt(int64_t i) const {
    return int32_t(e0() + 2 * int64_t(minor) * i - 2 * int64_t(major) * MinorSteps(i));
  }
  // Rows count from the start's, t = 0, to the end point's; columns u
  // from the start's.
  int64_t RowOf(int64_t i) const { return x_major ? MinorSteps(i) : i; }
  int64_t ColumnOf(int64_t i) const { return x_major ? i : MinorSteps(i); }
  int64_t last_row() const { return x_major ? minor : major; }
  // The first pixel in row t (count() past the last row).
  int64_t FirstOfRow(int64_t t) const {
    if (t <= 0) return 0;
    if (t > last_row()) return count();
    if (!x_major) return t;
    return (2 * int64_t(major) * t - major + 2 * minor - 1) / (2 * minor);
  }
};

// Floor division and the remainder that goes with it, for a divisor > 0.
inline std::pair<int64_t, int64_t> FloorDiv(int64_t a, int64_t d) {
  int64_t q = a / d;
  if (a % d < 0) --q;
  return {q, a - q * d};
}

// The first pixel after pixel i, which lies in bank `bank`, that lies in
// another. For a walk whose columns stay below the line length: row t
// then holds the addresses row_start ± t x line plus the column, and the
// row and column of a bank's limit tell which pixels pass it. Addresses
// of a line going down only grow, those of a line going up with y the
// major axis only shrink; one going up with x the major axis climbs
// within a row and drops from row to row, so it may leave a bank
// downwards at the start of a row and come back later in that row.
inline int64_t PieceEnd(const Walk& w, int64_t i, uint16_t bank) {
  const int64_t row_start = w.start - w.x1;
  const int64_t low = int64_t(bank) << 16, high = low + 0x10000;
  if (w.down) {
    // First pixel at or above `high`: past row t, or in it from column u on.
    const auto [t, at] = FloorDiv(high - row_start, w.line);
    if (t > w.last_row()) return w.count();
    const int64_t u = at - w.x1, f0 = w.FirstOfRow(t), f1 = w.FirstOfRow(t + 1);
    if (w.x_major) return std::min(std::max(f0, u), f1);
    return w.ColumnOf(f0) >= u ? f0 : f1;
  }
  // Going up, row t lies at row_start - t x line: first pixel below `low`,
  // past row t or in it left of column u.
  const auto [s, at] = FloorDiv(low - row_start, w.line);
  const int64_t t = -s, u = at - w.x1;
  int64_t end = w.count();
  if (t <= w.last_row()) {
    const int64_t f0 = std::max(w.FirstOfRow(t), i), f1 = w.FirstOfRow(t + 1);
    end = w.ColumnOf(f0) < u ? f0 : f1;
  }
  if (w.x_major) {
    // The current row may reach into the bank above from column u on.
    const auto [s_high, at_high] = FloorDiv(high - row_start, w.line);
    const int64_t row = w.RowOf(i);
    if (-s_high == row) {
      const int64_t first = std::max(i, at_high - w.x1);
      if (first < w.FirstOfRow(row + 1)) end = std::min(end, first);
    }
  }
  return end;
}

// piece(i, n, bank, address) for each run of pixels i .. i + n - 1 in one
// bank, in the walk's order; `address` is pixel i's. A piece that walks
// its pixels may return the address the walk has reached after them,
// which is the next piece's: that saves working it out again.
template <class Piece>
void EachBankPiece(const Walk& w, Piece piece) {
  int64_t address = w.start;
  for (int64_t i = 0; i < w.count();) {
    const uint16_t bank = uint16_t(address >> 16);
    const int64_t end = PieceEnd(w, i, bank);
    if constexpr (std::is_void_v<decltype(piece(i, 0, bank, address))>) {
      piece(i, int32_t(end - i), bank, address);
      address = w.AddressAt(end);
    } else {
      address = piece(i, int32_t(end - i), bank, address);
    }
    i = end;
  }
}

}  // namespace fastgraf
