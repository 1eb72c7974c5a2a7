// Line: Bresenham's walk from the left end point, through the banked
// window. A line is drawn one bank piece at a time with a plain pointer;
// where a piece begins and what the walk's error term is there follow
// from the pixel number in closed form, so the pixels are those of the
// step-by-step walk.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fastgraf/driver.h"
#include "fastgraf/hw/window.h"
#include "fastgraf/line_walk.h"
#include "fastgraf/rows.h"

namespace fastgraf {

namespace {

// Eight pixels at the offsets in the lanes of `low` and `high` from `win`.
// The offsets leave the vector registers two at a time, as 64-bit
// numbers: moving them out one by one took longer than the stores.
inline void Put8(uint8_t* win, const Lanes& low, const Lanes& high, uint8_t c) {
  typedef uint64_t Pairs __attribute__((vector_size(16)));
  const Pairs a = Pairs(low), b = Pairs(high);
  const uint64_t pairs[4] = {a[0], a[1], b[0], b[1]};
#pragma GCC unroll 4
  for (const uint64_t p : pairs) {
    win[int32_t(uint32_t(p))] = c;
    win[int32_t(p >> 32)] = c;
  }
}

// The lanes' eight pixels of which only the first `left` are the walk's;
// the others write pixel `first` (one of the walk's) once more instead.
inline void PutFirst(uint8_t* win, const LaneWalk& l, int32_t left, const Lanes& first, uint8_t c) {
  const Lanes n = Broadcast(left);
  const Lanes in0 = n > Lanes{0, 1, 2, 3}, in1 = n > Lanes{4, 5, 6, 7};
  Put8(win, (l.offset[0] & in0) | (first & ~in0), (l.offset[1] & in1) | (first & ~in1), c);
}

// The walk step by step from pixel p with error term e: `count` pixels
// and the step after each but the last, p left at the last. The minor
// step is taken by a mask, not a jump: its pattern is what a branch
// predictor cannot learn. Returns the last pixel's error term.
inline int32_t WalkSerial(uint8_t*& p, uint8_t c, int32_t count, int32_t e, int32_t two_major,
                          int32_t two_minor, int32_t major_step, int32_t minor_step) {
  const int32_t both = major_step + minor_step, after_minor = two_minor - two_major;
  for (;;) {
    const int32_t no_minor = e >> 31;  // all ones when e < 0
    *p = c;
    if (--count == 0) return e;
    p += both - (minor_step & no_minor);
    e = (e + after_minor) + (two_major & no_minor);
  }
}

// Pieces of at least this many pixels are walked eight pixels at a time.
constexpr int32_t lanes_from = 24;

// A short line inside one bank, of up to `unrolled` pixels (nearly every
// bond), has its pixels' offsets worked out side by side, as 16-bit
// numbers from two tables: pixel k of a line with major axis `major` lies
// min(k, major) major steps and minor_before[major][minor][k] minor steps
// from the first. Every such line takes `unrolled` stores, those past its
// end on its last pixel again: no loop whose end a branch predictor would
// have to guess for each line, which cost more than the stores.
constexpr int32_t unrolled = 16;
// Lines at most this long keep every offset of such a line within 16 bits.
constexpr int64_t unrolled_line_limit = 2048;

struct ShortSteps {
  uint8_t major_before[unrolled][unrolled];            // [major][k]
  uint8_t minor_before[unrolled][unrolled][unrolled];  // [major][minor][k]
};
constexpr ShortSteps MakeShortSteps() {
  ShortSteps t{};
  for (int32_t major = 0; major < unrolled; ++major) {
    for (int32_t k = 0; k < unrolled; ++k) t.major_before[major][k] = uint8_t(std::min(k, major));
    for (int32_t minor = 0; minor <= major; ++minor) {
      int32_t e = 2 * minor - major, steps = 0;
      for (int32_t k = 0; k < unrolled; ++k) {
        t.minor_before[major][minor][k] = uint8_t(steps);
        if (k < major && e >= 0) {
          ++steps;
          e -= 2 * major;
        }
        e += 2 * minor;
      }
    }
  }
  return t;
}
constexpr ShortSteps short_steps = MakeShortSteps();

// Sixteen lanes of 16-bit numbers (two vectors on x86-64), and sixteen
// bytes.
typedef int16_t Words __attribute__((vector_size(32)));
typedef uint8_t Bytes __attribute__((vector_size(16)));

// The offsets of a short line's pixels from its first.
inline void ShortOffsets(int16_t (&at)[unrolled], int32_t major, int32_t minor, int32_t major_step,
                         int32_t minor_step) {
  Bytes majors, minors;
  std::memcpy(&majors, short_steps.major_before[major], sizeof majors);
  std::memcpy(&minors, short_steps.minor_before[major][minor], sizeof minors);
  const int16_t a = int16_t(major_step), b = int16_t(minor_step);
  const Words major_steps = {a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a};
  const Words minor_steps = {b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b};
  const Words offsets = __builtin_convertvector(majors, Words) * major_steps +
                        __builtin_convertvector(minors, Words) * minor_steps;
  std::memcpy(at, &offsets, sizeof at);
}

inline void WalkUnrolled(uint8_t* p, uint8_t c, int32_t major, int32_t minor, int32_t major_step,
                         int32_t minor_step) {
  alignas(32) int16_t at[unrolled];
  ShortOffsets(at, major, minor, major_step, minor_step);
#pragma GCC unroll 16
  for (int32_t k = 0; k < unrolled; ++k) p[at[k]] = c;
}

// n pixels of the walk, all in `win`, the first at offset o with error
// term e; o and e end as the walk has them for the pixel after the last.
// A long piece eight pixels at a time side by side (LaneWalk), its last
// eight with the lanes past the end writing the first pixel again.
void WalkPiece(const Walk& w, uint8_t* win, int32_t n, int32_t& o_out, int32_t& e_out, uint8_t c) {
  const int32_t two_major = 2 * w.major, two_minor = 2 * w.minor;
  int32_t last_o, last_e;  // the last pixel's
  if (n < lanes_from) {
    uint8_t* p = win + o_out;
    last_e = WalkSerial(p, c, n, e_out, two_major, two_minor, w.major_step, w.minor_step);
    last_o = int32_t(p - win);
  } else {
    LaneWalk l(w, o_out, e_out);
    int32_t left = n;
    for (; left > 8; left -= 8) {
      Put8(win, l.offset[0], l.offset[1], c);
      l.Step();
    }
    PutFirst(win, l, left, Broadcast(o_out), c);
    alignas(16) int32_t at[8], rem[8];
    std::memcpy(at, l.offset, sizeof at);
    std::memcpy(rem, l.rem, sizeof rem);
    last_o = at[left - 1];
    last_e = rem[left - 1] + two_minor - two_major;
  }
  // The pixel after the last: one step of the walk from the last one.
  const int32_t minor = ~(last_e >> 31);  // all ones when e >= 0
  o_out = last_o + w.major_step + (w.minor_step & minor);
  e_out = last_e + two_minor - (two_major & minor);
}

inline int32_t Pick(int32_t mask, int32_t a, int32_t b) { return (a & mask) | (b & ~mask); }

// The bank holding every address from `a` + `low` to `a` + `high`, or
// no_bank when they lie in more than one (or wrap past the last address).
uint16_t OneBank(uint32_t a, int64_t low, int64_t high) {
  const int64_t lo = int64_t(a) + low, hi = int64_t(a) + high;
  if (lo < 0 || hi > int64_t(UINT32_MAX) || (lo >> 16) != (hi >> 16)) return no_bank;
  return uint16_t(lo >> 16);
}

// The window of `bank`, selected: on the Tseng chips without a call,
// on any other adapter through SetBank.
inline uint8_t* WindowOf(uint16_t bank) {
  if (uint8_t* win = WindowWithoutCall(bank)) [[likely]]
    return win;
  if (bank != curbank) SetBank(bank);
  return VideoWindow();
}

// A short line, first pixel at address `a`, whose pixels lie in more than
// one bank, from the same offsets: each pixel in the window of its bank,
// which is selected where the walk enters it, then the bank of the place
// the walk's last step leads to, one minor step past the end point when
// the error term there, which is e0 again, is not negative. For a line
// whose addresses neither wrap nor leave its rows.
[[gnu::noinline]] void WalkUnrolledAcross(uint32_t a, uint8_t c, int32_t major, int32_t minor,
                                          int32_t major_step, int32_t minor_step) {
  alignas(32) int16_t at[unrolled];
  ShortOffsets(at, major, minor, major_step, minor_step);
  uint32_t bank = a >> 16;
  uint8_t* win = WindowOf(uint16_t(bank));
  for (int32_t k = 0; k < unrolled; ++k) {
    const uint32_t address = a + uint32_t(int32_t(at[k]));
    if (address >> 16 != bank) {
      bank = address >> 16;
      win = WindowOf(uint16_t(bank));
    }
    win[address & 0xFFFF] = c;
  }
  const int32_t e0 = 2 * minor - major;
  const uint32_t last = a + uint32_t(major * major_step + minor * minor_step);
  WindowOf(uint16_t((last + uint32_t(minor_step & ~(e0 >> 31))) >> 16));
}

// The walk through a spot, each step on its own as the bank selection
// has it (a move by 0 selects nothing): for lines whose addresses wrap
// past either end of the 32-bit range or whose columns leave the line.
void WalkSpot(Spot& s, uint8_t c, int32_t count, int32_t e, int32_t two_major, int32_t two_minor,
              int32_t major_step, int32_t minor_step) {
  for (;;) {
    const int32_t minor = ~(e >> 31);  // all ones when e >= 0
    s.Pixel() = c;
    s.Move(minor_step & minor);
    e += two_minor - (two_major & minor);
    if (--count == 0) break;
    s.Move(major_step);
  }
}

// A line that is long or crosses banks: `bank` its one bank or no_bank;
// `by_spot` for one whose addresses wrap or whose columns leave the line,
// `lanes` for one that crosses, of at least lanes_from pixels, to be
// walked eight pixels at a time through all its pieces.
[[gnu::noinline]] void WalkLong(const Walk& w, uint16_t bank, bool by_spot, bool lanes, uint8_t c) {
  int32_t e = w.e0();
  if (bank != no_bank) {
    int32_t o = int32_t(w.start & 0xFFFF);
    WalkPiece(w, WindowOf(bank), w.count(), o, e, c);
    return;
  }
  if (by_spot) {
    Spot s{uint16_t(w.start >> 16), int32_t(w.start & 0xFFFF), nullptr};
    s.Select();
    WalkSpot(s, c, w.count(), e, 2 * w.major, 2 * w.minor, w.major_step, w.minor_step);
    return;
  }
  if (lanes) {
    uint8_t* win = nullptr;
    LanesByPiece(
        w, [&win](uint16_t b) { win = WindowOf(b); },
        [&win, c](const Lanes& low, const Lanes& high) { Put8(win, low, high, c); });
    // The walk's last step: the error term at the end point is e0 again,
    // so it takes a minor step there when e0 is not negative.
    WindowOf(uint16_t((w.last() + (w.minor_step & ~(w.e0() >> 31))) >> 16));
    return;
  }
  int64_t after = 0;  // where the walk's step after the last pixel leads
  EachBankPiece(w, [&](int64_t, int32_t n, uint16_t b, int64_t address) {
    const int64_t window_start = int64_t(b) << 16;
    int32_t o = int32_t(address - window_start);
    WalkPiece(w, WindowOf(b), n, o, e, c);
    return after = window_start + o;
  });
  // The walk's last step: one minor step past the end point when the error
  // term there is not negative, without the major step WalkPiece took.
  const int64_t last = after - w.major_step;
  WindowOf(uint16_t(last >> 16));
}

}  // namespace

// A line is walked bank piece by bank piece with a plain pointer. The
// banks selected, and the one left selected, are the ones the pixels lie
// in, then that of the place one minor step past the end point where the
// walk takes that step.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  const uint8_t c = uint8_t(colour);
  {
    // From left to right; exchanged by masks, not a jump: the directions
    // of a frame's bonds follow no pattern.
    const int16_t exchange = int16_t(-int16_t(x1 > x2));
    const int16_t dx = int16_t((x1 ^ x2) & exchange), dy = int16_t((y1 ^ y2) & exchange);
    x1 = int16_t(x1 ^ dx);
    x2 = int16_t(x2 ^ dx);
    y1 = int16_t(y1 ^ dy);
    y2 = int16_t(y2 ^ dy);
  }
  const int64_t line = bytesperline;
  if (x1 == x2) {
    const int16_t top = y1 < y2 ? y1 : y2;
    const int32_t n = std::abs(int32_t(y2) - y1) + 1;
    const uint32_t a = AddressOf(x1, top);
    const uint16_t bank = OneBank(a, 0, (n - 1) * line);
    if (bank != no_bank) {
      uint8_t* p = WindowOf(bank) + (a & 0xFFFF);
      for (int32_t k = 0; k < n; ++k, p += line) *p = c;
      return;
    }
    Spot s = SpotAt(x1, top);
    for (int32_t k = n; k > 0; --k) {
      s.Pixel() = c;
      if (k > 1) NextRow(s);
    }
    return;
  }
  if (y1 == y2) {
    Spot s = SpotAt(x1, y1);
    DoRow(s, int32_t(x2) - x1 + 1,
          [c](uint8_t* dst, int32_t, int32_t count) { FillBytes(dst, count, c); });
    return;
  }
  // The axes and the direction picked by masks too (Pick: the first
  // where the mask is all ones, else the second).
  const int32_t dx = int32_t(x2) - x1;
  const int32_t dy = std::abs(int32_t(y1) - y2);
  const int32_t x_major = -int32_t(!(dx < dy)), down = -int32_t(y2 > y1);
  const int32_t major = Pick(x_major, dx, dy), minor = Pick(x_major, dy, dx);
  const int32_t ystep = Pick(down, int32_t(line), -int32_t(line));
  const int32_t major_step = Pick(x_major, 1, ystep), minor_step = Pick(x_major, ystep, 1);
  const uint32_t a = AddressOf(x1, y1);
  // The walk covers the box of the two end points; after the last pixel a
  // minor step may still lead one line (x major) or one column further.
  const int32_t rows = Pick(x_major, dy + 1, dy), columns = Pick(x_major, dx, dx + 1);
  const int64_t lowest = Pick(down, 0, -rows * int32_t(line));
  const int64_t highest = Pick(down, rows * int32_t(line), 0) + columns;
  const uint16_t bank = OneBank(a, lowest, highest);
  if (bank != no_bank && major + 1 < lanes_from) {
    uint8_t* p = WindowOf(bank) + (a & 0xFFFF);
    if (major < unrolled && line <= unrolled_line_limit)
      WalkUnrolled(p, c, major, minor, major_step, minor_step);
    else
      WalkSerial(p, c, major + 1, 2 * minor - major, 2 * major, 2 * minor, major_step, minor_step);
    return;
  }
  const Walk w{major,     minor,      major_step, minor_step,   x_major != 0,
               down != 0, int64_t(a), x1,         int32_t(line)};
  const bool wraps =
      OneBank(a, lowest, lowest) == no_bank || OneBank(a, highest, highest) == no_bank;
  const bool by_spot = wraps || x1 < 0 || x2 >= line;
  if (major < unrolled && line <= unrolled_line_limit && !by_spot)
    return WalkUnrolledAcross(a, c, major, minor, major_step, minor_step);
  WalkLong(w, bank, by_spot,
           bank == no_bank && !by_spot && major + 1 >= lanes_from && highest - lowest < 1 << 30, c);
}

}  // namespace fastgraf
