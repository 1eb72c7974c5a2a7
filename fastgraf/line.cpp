// Line: Bresenham's walk from the left end point, through the banked
// window. A line is drawn one bank piece at a time with a plain pointer;
// where a piece begins and what the walk's error term is there follow
// from the pixel number in closed form, so the pixels are those of the
// step-by-step walk.
#include <cstdlib>
#include <utility>

#include "fastgraf/driver.h"
#include "fastgraf/hw/window.h"
#include "fastgraf/line_walk.h"
#include "fastgraf/rows.h"

namespace fastgraf {

namespace {

// The walk's place and error term as one 64-bit number, e x 2^32 plus
// the offset biased by 2^31: the number's sign is the error term's, one
// addition steps both, and the offset is its low half. The bias keeps the
// low half positive for the places one step outside the window too.
struct Packed {
  static constexpr int64_t bias = int64_t(1) << 31;
  int64_t plain_step, minor_extra;  // added after every pixel; and when e >= 0

  Packed(const Walk& w)
      : plain_step(int64_t(2 * w.minor) * (int64_t(1) << 32) + w.major_step),
        minor_extra(-int64_t(2 * w.major) * (int64_t(1) << 32) + w.minor_step) {}
  static int64_t Of(int32_t offset, int32_t e) {
    return int64_t(e) * (int64_t(1) << 32) + offset + bias;
  }
  static int32_t Offset(int64_t s) { return int32_t(uint32_t(s) - uint32_t(bias)); }
  static int32_t Error(int64_t s) { return int32_t(s >> 32); }
  void Step(int64_t& s) const { s = (s + plain_step) + (minor_extra & ~(s >> 63)); }
};

// n pixels of the walk, all in `win`, the first at offset o with error
// term e; each pixel is followed by its step, so o and e end as the walk
// has them for the pixel after the last. The minor step is taken by a
// mask, not a jump: its pattern is what a branch predictor cannot learn.
// A long piece is walked as four quarters side by side, the later ones'
// starts in closed form: four short dependency chains instead of one long
// one.
constexpr int32_t quarters_from = 24;

void WalkPiece(const Walk& w, uint8_t* win, int32_t n, int32_t& o_out, int32_t& e_out, uint8_t c) {
  const Packed k(w);
  // The low half of a packed walk is its offset plus the bias.
  uint8_t* const base = win - Packed::bias;
  int64_t s = Packed::Of(o_out, e_out);
  int32_t left = n;  // pixels still to walk from s
  if (n >= quarters_from) {
    // The quarters' starts from the first's with one division: the walk
    // has taken (major + 2 minor i) div (2 major) minor steps before pixel
    // i, with the remainder r = e - 2 minor + 2 major; each quarter adds
    // 2 minor x q to the dividend.
    const int32_t q = n / 4;
    const int64_t two_major = 2 * int64_t(w.major), two_minor = 2 * int64_t(w.minor);
    // Plain variables, not a structured binding: clang 14 (the fuzzers',
    // the browser build's) cannot capture a binding in a lambda.
    const std::pair<int64_t, int64_t> per_q = FloorDiv(two_minor * q, two_major);
    const int64_t steps_per_q = per_q.first, rem_per_q = per_q.second;
    int64_t r = e_out - two_minor + two_major, o = o_out;
    const auto next = [&]() {
      r += rem_per_q;
      const bool carry = r >= two_major;
      r -= carry ? two_major : 0;
      o += q * int64_t(w.major_step) + (steps_per_q + carry) * w.minor_step;
      return Packed::Of(int32_t(o), int32_t(r + two_minor - two_major));
    };
    int64_t s1 = next(), s2 = next(), s3 = next();
    for (int32_t m = q; m > 0; --m) {
      base[uint32_t(s)] = c;
      base[uint32_t(s1)] = c;
      base[uint32_t(s2)] = c;
      base[uint32_t(s3)] = c;
      k.Step(s);
      k.Step(s1);
      k.Step(s2);
      k.Step(s3);
    }
    // The last quarter goes on with the pixels left over.
    s = s3;
    left = n - 4 * q;
  }
  for (; left > 0; --left) {
    base[uint32_t(s)] = c;
    k.Step(s);
  }
  o_out = Packed::Offset(s);
  e_out = Packed::Error(s);
}

inline int32_t Pick(int32_t mask, int32_t a, int32_t b) { return (a & mask) | (b & ~mask); }

// A short line inside one bank: the walk with its last step left out.
inline void WalkShort(uint8_t* p, uint8_t c, int32_t count, int32_t e, int32_t two_major,
                      int32_t two_minor, int32_t major_step, int32_t minor_step) {
  const int32_t both = major_step + minor_step, after_minor = two_minor - two_major;
  for (;;) {
    const int32_t no_minor = e >> 31;  // all ones when e < 0
    *p = c;
    if (--count == 0) break;
    p += both - (minor_step & no_minor);
    e = (e + after_minor) + (two_major & no_minor);
  }
}

// The bank holding every address from `a` + `low` to `a` + `high`, or
// no_bank when they lie in more than one (or wrap past the last address).
uint16_t OneBank(uint32_t a, int64_t low, int64_t high) {
  const int64_t lo = int64_t(a) + low, hi = int64_t(a) + high;
  if (lo < 0 || hi > int64_t(UINT32_MAX) || (lo >> 16) != (hi >> 16)) return no_bank;
  return uint16_t(lo >> 16);
}

// The window of `bank`, selected.
uint8_t* WindowOf(uint16_t bank) {
  if (bank != curbank) SetBank(bank);
  return VideoWindow();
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
// `by_spot` for one whose addresses wrap or whose columns leave the line.
[[gnu::noinline]] void WalkLong(const Walk& w, uint16_t bank, bool by_spot, uint8_t c) {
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
  if (bank != no_bank && major + 1 < quarters_from) {
    WalkShort(WindowOf(bank) + (a & 0xFFFF), c, major + 1, 2 * minor - major, 2 * major, 2 * minor,
              major_step, minor_step);
    return;
  }
  const Walk w{major,     minor,      major_step, minor_step,   x_major != 0,
               down != 0, int64_t(a), x1,         int32_t(line)};
  const bool wraps =
      OneBank(a, lowest, lowest) == no_bank || OneBank(a, highest, highest) == no_bank;
  WalkLong(w, bank, wraps || x1 < 0 || x2 >= line, c);
}

}  // namespace fastgraf
