// The picture fitted into a rectangle of 32-bit pixels by the processor, in
// one pass from the colour indices (or from 32-bit pixels), for a window
// drawn without a GPU.
//
// Nearest: each target pixel takes the source pixel under its centre.
// Smooth (the sharp look): the picture is thought enlarged by whole
// multiples first, each axis on its own, and that is scaled linearly into
// the target; a target pixel inside one source pixel keeps its colour, and
// only the pixels on a boundary between two are a mix of them. At a whole
// multiple both are the same.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/vga/scanout.h"

namespace frontend {

// A rectangle of target pixels: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const Area&) const = default;
};

// A target column or row: between source pixels `a` and `b`, `w`/256 of b.
struct Tap {
  int a = 0, b = 0;
  uint32_t w = 0;  // 0: a alone
};

class Scaler {
 public:
  // Ready for a `width` x `height` picture into `target_w` x `target_h`.
  // Sizes below 1 make an empty plan that draws nothing.
  void plan(int width, int height, int target_w, int target_h, bool smooth);
  // One row after another of colour indices through `lut` (8 bits a
  // channel, in any byte order) into `target`, `pitch` bytes a row.
  // `before`, when given, is the source `target` already shows by the same
  // plan and lut: only the target pixels made of source pixels that differ
  // from it are drawn again, row by row from the first differing column to
  // the last. `changes`, when given with `before`, says for each source row
  // where it differs from `before` (or more), so nothing is compared.
  // Returns the rectangle of the target drawn into (empty: none).
  Area scale(const uint8_t* indices, const uint32_t lut[256], uint8_t* target, int pitch,
             const uint8_t* before = nullptr, const pc::vga::RowChange* changes = nullptr);
  // The same from 32-bit pixels.
  Area scale(const uint32_t* pixels, uint8_t* target, int pitch, const uint32_t* before = nullptr);

  int width() const { return src_w; }
  int height() const { return src_h; }
  int target_width() const { return int(cols.size()); }
  int target_height() const { return int(rows.size()); }
  bool smooth() const { return smooth_; }

  // What each target column and row is made of: target pixel x, y is
  // mix(mix(p(ra, ca), p(ra, cb), cw), mix(p(rb, ca), p(rb, cb), cw), rw)
  // with the source pixels p(row, column) in colour.
  const std::vector<Tap>& column_taps() const { return cols; }
  const std::vector<Tap>& row_taps() const { return rows; }

 private:
  static std::vector<Tap> taps(int source, int target, bool smooth);
  template <typename Pixel, typename Fetch>
  Area run(const Pixel* source, const Pixel* before, const pc::vga::RowChange* changes, Fetch fetch,
           uint8_t* target, int pitch);

  int src_w = 0, src_h = 0;
  bool smooth_ = false;
  bool any_mixed_col = false;
  std::vector<Tap> cols, rows;
  std::vector<uint32_t> col_a, col_w;  // cols, one array a field
  std::vector<uint32_t> col_w2;        // col_w in both 16-bit halves
  std::vector<uint8_t> col_run;        // for columns 4g to 4g + 3: their a in a row
  // One source row through the palette, with an entry past its end.
  std::vector<uint32_t> colour;
  // The target columns made of source columns lo to hi - 1 lie in
  // first_col[lo] to end_col[hi] - 1 (and some beside them may too).
  std::vector<int> first_col, end_col;
  // Each source row's differing columns from `before`: lo to hi - 1.
  std::vector<int> row_lo, row_hi;
  // Source rows scaled across, for the target rows that mix two of them,
  // each in target columns line_x0 to line_x1 - 1.
  std::vector<uint32_t> line[2];
  int line_row[2] = {-1, -1};
  int line_x0[2] = {0, 0}, line_x1[2] = {0, 0};
};

// `w`/256 of b, the rest of a, each byte on its own.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t even = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const uint32_t odd = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return even | odd;
}

}  // namespace frontend
