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
Four mix4(Four p, Four q, Lanes w, Lanes v) {
  const Lanes pe = Lanes(p & 0x00FF00FFu), qe = Lanes(q & 0x00FF00FFu);
  const Lanes po = Lanes((p >> 8) & 0x00FF00FFu), qo = Lanes((q >> 8) & 0x00FF00FFu);
  const Lanes even = ((pe * v + qe * w) >> 8) & 0x00FF;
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

std::vector<Scaler::Tap> Scaler::taps(int source, int target, bool smooth) {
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
  col_b.resize(cols.size());
  col_w.resize(cols.size());
  for (size_t x = 0; x < cols.size(); ++x) {
    col_a[x] = uint32_t(cols[x].a);
    col_b[x] = uint32_t(cols[x].b);
    col_w[x] = cols[x].w;
  }
  any_mixed_col = std::any_of(cols.begin(), cols.end(), [](const Tap& t) { return t.w != 0; });
  for (auto& l : line) l.assign(cols.size(), 0);
  line_row[0] = line_row[1] = -1;
}

template <typename Pixel, typename Fetch>
void Scaler::run(const Pixel* source, const Pixel* before, Fetch fetch, uint8_t* target,
                 int pitch) {
  const int tw = int(cols.size()), th = int(rows.size());
  const size_t row_bytes = size_t(tw) * 4, src_row = size_t(src_w);
  // Same size across: each target pixel is its source pixel.
  const bool one_to_one = tw == src_w && !any_mixed_col;
  // One source row across the target's width.
  auto across = [&](int r, uint32_t* out) {
    const Pixel* in = source + size_t(r) * src_row;
    if (one_to_one) {
      for (int x = 0; x < tw; ++x) out[x] = fetch(in[x]);
      return;
    }
    const uint32_t* ca = col_a.data();
    if (!any_mixed_col) {
      for (int x = 0; x < tw; ++x) out[x] = fetch(in[ca[x]]);
      return;
    }
    // A pixel alone is mixed with itself at weight 0, which leaves it as
    // it is: no branch, four at a time.
    const uint32_t* cb = col_b.data();
    const uint32_t* cw = col_w.data();
    int x = 0;
    for (; x + 4 <= tw; x += 4) {
      const Four p = {fetch(in[ca[x]]), fetch(in[ca[x + 1]]), fetch(in[ca[x + 2]]),
                      fetch(in[ca[x + 3]])};
      const Four q = {fetch(in[cb[x]]), fetch(in[cb[x + 1]]), fetch(in[cb[x + 2]]),
                      fetch(in[cb[x + 3]])};
      Four w;
      std::memcpy(&w, cw + x, sizeof w);
      w |= w << 16;
      const Four r = mix4(p, q, Lanes(w), Lanes(0x01000100u - w));
      std::memcpy(out + x, &r, sizeof r);
    }
    for (; x < tw; ++x) out[x] = mix(fetch(in[ca[x]]), fetch(in[cb[x]]), cw[x]);
  };
  auto same = [&](int r) {
    return before != nullptr &&
           std::memcmp(source + size_t(r) * src_row, before + size_t(r) * src_row,
                       src_row * sizeof(Pixel)) == 0;
  };
  // One of the two kept rows holding source row r, computed if need be,
  // without giving up `keep`.
  auto kept = [&](int r, int keep) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (line_row[i] == r) return line[size_t(i)].data();
    const int i = line_row[0] == keep ? 1 : 0;
    across(r, line[size_t(i)].data());
    line_row[i] = r;
    return line[size_t(i)].data();
  };
  line_row[0] = line_row[1] = -1;  // the source changed since the last time
  int last_plain = -1;             // the source row the target row above shows alone
  int checked = -1;                // the source row last compared with `before`
  bool checked_same = false;
  auto unchanged = [&](int r) {
    if (r != checked) {
      checked = r;
      checked_same = same(r);
    }
    return checked_same;
  };
  for (int y = 0; y < th; ++y) {
    const Tap& t = rows[size_t(y)];
    uint32_t* out = reinterpret_cast<uint32_t*>(target + size_t(y) * size_t(pitch));
    if (t.w == 0) {
      if (before != nullptr && unchanged(t.a)) {
        last_plain = -1;
      } else if (last_plain == t.a) {
        std::memcpy(out, target + size_t(y - 1) * size_t(pitch), row_bytes);
      } else {
        across(t.a, out);
        last_plain = t.a;
      }
      continue;
    }
    last_plain = -1;
    if (before != nullptr && unchanged(t.a) && unchanged(t.b)) continue;
    const uint32_t* a = kept(t.a, t.b);
    const uint32_t* b = kept(t.b, t.a);
    mix_rows(a, b, t.w, out, tw);
  }
}

void Scaler::scale(const uint8_t* indices, const uint32_t lut[256], uint8_t* target, int pitch,
                   const uint8_t* before) {
  run(
      indices, before, [lut](uint8_t i) { return lut[i]; }, target, pitch);
}

void Scaler::scale(const uint32_t* pixels, uint8_t* target, int pitch, const uint32_t* before) {
  run(
      pixels, before, [](uint32_t p) { return p; }, target, pitch);
}

}  // namespace frontend
