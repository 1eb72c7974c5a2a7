// Bresenham's walk of Line in closed form: where pixel i lies, what the
// error term is there, and where the walk passes from one bank into
// another, without walking to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  // The last pixel's address: minor steps have all been taken before it.
  int64_t last() const { return start + int64_t(major) * major_step + int64_t(minor) * minor_step; }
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

// Whether pixels i .. count() - 1, pixel i at `address`, all lie in
// `bank`: a test without PieceEnd's divisions that a line's last piece
// passes. Their addresses lie between pixel i's and the last pixel's,
// except for a line going up with x the major axis, which may climb
// within a row by up to one column per pixel left, either side.
inline bool RestInBank(const Walk& w, int64_t i, int64_t address, uint16_t bank) {
  const int64_t last = w.last(), reach = w.x_major && !w.down ? w.count() - 1 - i : 0;
  const int64_t low = std::min(address, last) - reach, high = std::max(address, last) + reach;
  return low >> 16 == bank && high >> 16 == bank;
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
    const int64_t end = RestInBank(w, i, address, bank) ? w.count() : PieceEnd(w, i, bank);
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

namespace fastgraf {

// Four lanes of 32-bit numbers (GCC's and clang's vector extension: SSE2
// on x86-64, plain code elsewhere).
typedef int32_t Lanes __attribute__((vector_size(16)));

inline Lanes Broadcast(int32_t v) { return Lanes{v, v, v, v}; }

// Eight pixels of a walk side by side, pixels j .. j + 7 in the lanes of
// two vectors, each lane with its offset and its remainder R: before
// pixel i, (major + 2 minor i) is 2 major x (minor steps so far) + R, and
// the error term is R + 2 minor - 2 major. Eight pixels on, every lane has
// taken 16 minor div 2 major minor steps, one more where its remainder
// passes 2 major: each lane steps on its own, without the others' steps.
struct LaneWalk {
  Lanes offset[2], rem[2];
  Lanes two_major, below_two_major, minor_step;
  Lanes rem_per_8, offset_per_8;  // what 8 pixels add, before a lane's carry

  // From the pixel at `offset` whose error term is `e`.
  LaneWalk(const Walk& w, int32_t o, int32_t e) {
    const int32_t d = 2 * w.major, r0 = e - 2 * w.minor + d;
    two_major = Broadcast(d);
    below_two_major = Broadcast(d - 1);
    minor_step = Broadcast(w.minor_step);
    // Pixels 0 .. 3: r0 + 2 minor j is below 4 x d, so up to three minor
    // steps, counted by comparisons.
    const int32_t m2x = 2 * w.minor, ms = w.major_step;
    const Lanes a = Lanes{r0, r0 + m2x, r0 + 2 * m2x, r0 + 3 * m2x};
    const Lanes m1 = a > below_two_major, m2 = a > Broadcast(2 * d - 1),
                m3 = a > Broadcast(3 * d - 1);
    rem[0] = a - (m1 & two_major) - (m2 & two_major) - (m3 & two_major);
    offset[0] = Lanes{o, o + ms, o + 2 * ms, o + 3 * ms} + (m1 & minor_step) + (m2 & minor_step) +
                (m3 & minor_step);
    // Pixels 4 .. 7 four on: 8 minor = q4 x d + r4, q4 at most 4.
    const int32_t t = 8 * w.minor;
    const int32_t q4 =
        int32_t(t >= d) + int32_t(t >= 2 * d) + int32_t(t >= 3 * d) + int32_t(t >= 4 * d);
    const int32_t r4 = t - q4 * d;
    rem[1] = rem[0];
    offset[1] = offset[0];
    Advance(rem[1], offset[1], Broadcast(r4), Broadcast(4 * w.major_step + q4 * w.minor_step));
    // Eight on: twice that.
    const int32_t carry = int32_t(2 * r4 >= d);
    rem_per_8 = Broadcast(2 * r4 - carry * d);
    offset_per_8 = Broadcast(8 * w.major_step + (2 * q4 + carry) * w.minor_step);
  }
  // A vector's lanes `by` remainder and `plus` offset on, with the carry.
  void Advance(Lanes& r, Lanes& o, Lanes by, Lanes plus) const {
    r += by;
    const Lanes carry = r > below_two_major;  // all ones in the lanes that carry
    r -= carry & two_major;
    o += plus + (carry & minor_step);
  }
  void Step() {
    Advance(rem[0], offset[0], rem_per_8, offset_per_8);
    Advance(rem[1], offset[1], rem_per_8, offset_per_8);
  }
};

// Lane j of a walk's current eight pixels.
inline int32_t LaneOffset(const LaneWalk& l, int32_t j) {
  alignas(16) int32_t at[8];
  std::memcpy(at, l.offset, sizeof at);
  return at[j];
}

// The walk eight pixels at a time through its bank pieces, one lane walk
// for the whole line: enter(bank) at each piece, then put(low, high) with
// the offsets in that bank's window of each eight pixels of the piece,
// where the lanes of pixels outside the piece hold its first pixel's
// instead. Eight pixels that the piece's end passes through are put
// again, with their other lanes, in the next piece. For a walk whose
// columns stay below the line length and whose addresses span less than
// 2^30 bytes.
template <class Enter, class Put>
void LanesByPiece(const Walk& w, Enter enter, Put put) {
  uint16_t bank = uint16_t(w.start >> 16);
  LaneWalk l(w, int32_t(w.start - (int64_t(bank) << 16)), w.e0());
  const Lanes low_lanes = {0, 1, 2, 3}, high_lanes = {4, 5, 6, 7};
  EachBankPiece(w, [&](int64_t i, int32_t n, uint16_t b, int64_t) {
    if (b != bank) {
      const Lanes shift = Broadcast(int32_t((int32_t(bank) - int32_t(b)) * 0x10000));
      l.offset[0] += shift;
      l.offset[1] += shift;
      bank = b;
    }
    enter(b);
    int32_t from = int32_t(i & 7), left = n;
    const Lanes first = Broadcast(LaneOffset(l, from));
    for (;;) {
      const int32_t to = std::min(8, from + left);
      if (from == 0 && to == 8) {
        put(l.offset[0], l.offset[1]);
      } else {
        const Lanes f = Broadcast(from), t = Broadcast(to);
        const Lanes in0 = (low_lanes >= f) & (low_lanes < t),
                    in1 = (high_lanes >= f) & (high_lanes < t);
        put((l.offset[0] & in0) | (first & ~in0), (l.offset[1] & in1) | (first & ~in1));
      }
      left -= to - from;
      if (to < 8) break;  // the next piece starts in these eight
      l.Step();
      from = 0;
      if (left == 0) break;
    }
    return (int64_t(b) << 16) + LaneOffset(l, int32_t((i + n) & 7));
  });
}

}  // namespace fastgraf
