#include "frontend/window_scale.h"

#include <algorithm>
#include <cstring>

namespace frontend {

namespace {

// Four pixels at a time, as mix() does one: each byte in a 16-bit lane of
// its own, where its product with a weight of at most 256 fits.
using Four = uint32_t __attribute__((vector_size(16)));
using Lanes = uint16_t __attribute__((vector_size(16)));

// `w` and `v` = 256 - w in both halves of each pixel's lane.
// A lane's sum is at most 255 * 256, so shifting it down leaves a byte.
Four mix4(Four p, Four q, Lanes w, Lanes v) {
  const Lanes pe = Lanes(p) & 0x00FF, qe = Lanes(q) & 0x00FF;
  const Lanes po = Lanes(p) >> 8, qo = Lanes(q) >> 8;
  const Lanes even = (pe * v + qe * w) >> 8;
  const Lanes odd = (po * v + qo * w) & 0xFF00;
  return Four(even | odd);
}

void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int n) {
  const Lanes wl = Lanes{} + uint16_t(w), vl = Lanes{} + uint16_t(256 - w);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Four p, q;
    std::memcpy(&p, a + x, sizeof p);
    std::memcpy(&q, b + x, sizeof q);
    const Four r = mix4(p, q, wl, vl);
    std::memcpy(out + x, &r, sizeof r);
  }
  for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

}  // namespace

std::vector<Tap> Scaler::taps(int source, int target, bool smooth) {
  std::vector<Tap> out(static_cast<size_t>(target));
  // The whole multiple the picture is thought enlarged by first.
  const int k = smooth ? std::max(1, target / source) : 1;
  const int64_t enlarged = int64_t(source) * k;
  for (int x = 0; x < target; ++x) {
    Tap& t = out[size_t(x)];
    if (!smooth || enlarged == target) {
      // The source pixel under the target pixel's centre.
      t.a = t.b = int((int64_t(2 * x + 1) * source) / (int64_t(2) * target));
      continue;
    }
    // The centre in the enlarged picture, in halves of a target pixel:
    // u = ((x + 1/2) * enlarged / target) - 1/2.
    const int64_t num = int64_t(2 * x + 1) * enlarged - target;
    const int64_t den = int64_t(2) * target;
    int64_t i = 0;
    uint32_t w = 0;
    if (num > 0) {
      i = num / den;
      w = uint32_t((num % den) * 256 / den);
    }
    const int64_t j = std::min(i + 1, enlarged - 1);
    t.a = int(i / k);
    t.b = int(j / k);
    t.w = t.a == t.b ? 0 : w;
    if (t.w == 0) t.b = t.a;
  }
  return out;
}

void Scaler::plan(int width, int height, int target_w, int target_h, bool smooth) {
  if (width < 1 || height < 1 || target_w < 1 || target_h < 1) {
    width = height = target_w = target_h = 0;
  }
  src_w = width;
  src_h = height;
  smooth_ = smooth;
  cols = width > 0 ? taps(width, target_w, smooth) : std::vector<Tap>{};
  rows = height > 0 ? taps(height, target_h, smooth) : std::vector<Tap>{};
  col_a.resize(cols.size());
  col_w.resize(cols.size());
  for (size_t x = 0; x < cols.size(); ++x) {
    col_a[x] = uint32_t(cols[x].a);
    col_w[x] = cols[x].w;
  }
  col_w2.resize(cols.size());
  for (size_t x = 0; x < cols.size(); ++x) col_w2[x] = col_w[x] | col_w[x] << 16;
  // Groups of four columns from four source columns in a row.
  col_run.assign((cols.size() + 3) / 4, 0);
  for (size_t g = 0; g * 4 + 3 < cols.size(); ++g) {
    bool run = true;
    for (size_t i = 1; i < 4; ++i) run = run && cols[g * 4 + i].a == cols[g * 4].a + int(i);
    col_run[g] = run;
  }
  colour.assign(size_t(src_w) + 1, 0);
  any_mixed_col = std::any_of(cols.begin(), cols.end(), [](const Tap& t) { return t.w != 0; });
  // A target column lies before source column lo when all it is made of,
  // and all of every column before it, lies before lo; and after hi - 1
  // when all of it and of every column after it lies after.
  const int tw = int(cols.size());
  std::vector<int> reach(cols.size()), start(cols.size());
  for (int x = 0, most = 0; x < tw; ++x) {
    most = std::max({most, cols[size_t(x)].a, cols[size_t(x)].b});
    reach[size_t(x)] = most;
  }
  for (int x = tw - 1, least = src_w; x >= 0; --x) {
    least = std::min({least, cols[size_t(x)].a, cols[size_t(x)].b});
    start[size_t(x)] = least;
  }
  first_col.assign(size_t(src_w) + 1, 0);
  end_col.assign(size_t(src_w) + 1, 0);
  for (int s = 0, x = 0; s <= src_w; ++s) {
    while (x < tw && reach[size_t(x)] < s) ++x;
    first_col[size_t(s)] = x;
  }
  for (int s = 0, x = 0; s <= src_w; ++s) {
    while (x < tw && start[size_t(x)] < s) ++x;
    end_col[size_t(s)] = x;
  }
  row_lo.assign(size_t(src_h), 0);
  row_hi.assign(size_t(src_h), 0);
  for (auto& l : line) l.assign(cols.size(), 0);
  line_row[0] = line_row[1] = -1;
}

template <typename Pixel, typename Fetch>
Area Scaler::run(const Pixel* source, const Pixel* before, const pc::vga::RowChange* changes,
                 Fetch fetch, uint8_t* target, int pitch) {
  const int tw = int(cols.size()), th = int(rows.size());
  const size_t src_row = size_t(src_w);
  // Same size across: each target pixel is its source pixel.
  const bool one_to_one = tw == src_w && !any_mixed_col;
  // One source row across target columns x0 to x1 - 1.
  auto across = [&](int r, uint32_t* out, int x0, int x1) {
    const Pixel* in = source + size_t(r) * src_row;
    if (one_to_one) {
      for (int x = x0; x < x1; ++x) out[x] = fetch(in[x]);
      return;
    }
    const uint32_t* ca = col_a.data();
    if (!any_mixed_col) {
      for (int x = x0; x < x1; ++x) out[x] = fetch(in[ca[x]]);
      return;
    }
    // Each source pixel the columns need through the palette once, into
    // `colour`. A mixed column's b is its a + 1, and a column alone is its a
    // mixed at weight 0 with anything, so every column mixes colour[a] with
    // colour[a + 1]; the entry past the row's end is there for that.
    const int s0 = int(ca[x0]);
    const int s1 = std::min(int(ca[x1 - 1]) + 2, src_w);
    uint32_t* c = colour.data();
    const uint8_t* run = col_run.data();
    const uint32_t* cw2 = col_w2.data();
    const Fetch f = fetch;
    // Four a store: one store each would be the bound here.
    int s = s0;
    for (; s + 4 <= s1; s += 4) {
      const Four v = {f(in[s]), f(in[s + 1]), f(in[s + 2]), f(in[s + 3])};
      std::memcpy(c + s, &v, sizeof v);
    }
    for (; s < s1; ++s) c[s] = f(in[s]);
    const uint32_t* cw = col_w.data();
    auto one = [&](int x) { out[x] = mix(c[ca[x]], c[ca[x] + 1], cw[x]); };
    int x = x0;
    for (; x < x1 && (x & 3) != 0; ++x) one(x);
    for (; x + 4 <= x1; x += 4) {
      Four p, q;
      if (run[x >> 2]) {
        // Four source pixels in a row and the four after each.
        std::memcpy(&p, c + ca[x], sizeof p);
        std::memcpy(&q, c + ca[x] + 1, sizeof q);
      } else {
        p = Four{c[ca[x]], c[ca[x + 1]], c[ca[x + 2]], c[ca[x + 3]]};
        q = Four{c[ca[x] + 1], c[ca[x + 1] + 1], c[ca[x + 2] + 1], c[ca[x + 3] + 1]};
      }
      Four w;
      std::memcpy(&w, cw2 + x, sizeof w);
      const Four r = mix4(p, q, Lanes(w), Lanes(0x01000100u - w));
      std::memcpy(out + x, &r, sizeof r);
    }
    for (; x < x1; ++x) one(x);
  };
  // One of the two kept rows holding source row r in columns x0 to x1 - 1,
  // computed if need be, without giving up `keep`.
  auto kept = [&](int r, int keep, int x0, int x1) -> const uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (line_row[i] != r) continue;
      uint32_t* l = line[size_t(i)].data();
      // The same row over other columns: what lies between is computed too.
      if (x0 < line_x0[i]) across(r, l, x0, line_x0[i]);
      if (x1 > line_x1[i]) across(r, l, line_x1[i], x1);
      line_x0[i] = std::min(line_x0[i], x0);
      line_x1[i] = std::max(line_x1[i], x1);
      return l;
    }
    const int i = line_row[0] == keep ? 1 : 0;
    across(r, line[size_t(i)].data(), x0, x1);
    line_row[i] = r;
    line_x0[i] = x0;
    line_x1[i] = x1;
    return line[size_t(i)].data();
  };
  line_row[0] = line_row[1] = -1;  // the source changed since the last time
  // The columns of each source row to draw again.
  for (int r = 0; r < src_h; ++r) {
    size_t lo = 0, hi = src_row;
    if (before != nullptr && changes != nullptr) {
      const pc::vga::RowChange& c = changes[size_t(r)];
      lo = size_t(std::clamp(c.lo, 0, src_w));
      hi = size_t(std::clamp(c.hi, int(lo), src_w));
    } else if (before != nullptr) {
      pc::vga::differing(reinterpret_cast<const uint8_t*>(source + size_t(r) * src_row),
                         reinterpret_cast<const uint8_t*>(before + size_t(r) * src_row),
                         src_row * sizeof(Pixel), lo, hi);
      lo /= sizeof(Pixel);
      hi = (hi + sizeof(Pixel) - 1) / sizeof(Pixel);
    }
    row_lo[size_t(r)] = int(lo);
    row_hi[size_t(r)] = int(hi);
  }
  Area drawn{tw, th, 0, 0};
  int last_plain = -1;  // the source row the target row above shows alone
  for (int y = 0; y < th; ++y) {
    const Tap& t = rows[size_t(y)];
    int lo = row_lo[size_t(t.a)], hi = row_hi[size_t(t.a)];
    if (t.w != 0 && row_lo[size_t(t.b)] < row_hi[size_t(t.b)]) {
      lo = lo < hi ? std::min(lo, row_lo[size_t(t.b)]) : row_lo[size_t(t.b)];
      hi = std::max(hi, row_hi[size_t(t.b)]);
    }
    const int x0 = lo < hi ? first_col[size_t(lo)] : 0;
    const int x1 = lo < hi ? end_col[size_t(hi)] : 0;
    if (x0 >= x1) {
      last_plain = -1;
      continue;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(target + size_t(y) * size_t(pitch));
    if (t.w == 0) {
      // The row above, of the same source row, was drawn in the same columns.
      if (last_plain == t.a) {
        std::memcpy(out + x0, target + size_t(y - 1) * size_t(pitch) + size_t(x0) * 4,
                    size_t(x1 - x0) * 4);
      } else {
        across(t.a, out, x0, x1);
        last_plain = t.a;
      }
    } else {
      last_plain = -1;
      const uint32_t* a = kept(t.a, t.b, x0, x1);
      const uint32_t* b = kept(t.b, t.a, x0, x1);
      mix_rows(a + x0, b + x0, t.w, out + x0, x1 - x0);
    }
    drawn.x0 = std::min(drawn.x0, x0);
    drawn.x1 = std::max(drawn.x1, x1);
    drawn.y0 = std::min(drawn.y0, y);
    drawn.y1 = y + 1;
  }
  return drawn.empty() ? Area{} : drawn;
}

Area Scaler::scale(const uint8_t* indices, const uint32_t lut[256], uint8_t* target, int pitch,
                   const uint8_t* before, const pc::vga::RowChange* changes) {
  return run(
      indices, before, changes, [lut](uint8_t i) { return lut[i]; }, target, pitch);
}

Area Scaler::scale(const uint32_t* pixels, uint8_t* target, int pitch, const uint32_t* before) {
  return run(
      pixels, before, nullptr, [](uint32_t p) { return p; }, target, pitch);
}

}  // namespace frontend
