// mkballs OUTDIR: writes OUTDIR/KALOSKOP.PAL and OUTDIR/KALOSKOP.BTM.
//
// The palette holds the bond line colours in entries 0-15 and fifteen
// shading ramps of 16 entries at 16, 32, ..., 240, one per element colour
// group of the element table. The sprites are 28 shaded balls
// whose pixel values 1-15 run from the dark rim to the highlight, so adding
// a ramp's offset paints a ball in that group's colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/btm.h"

namespace {

struct Rgb {
  int r, g, b;  // 8-bit
};

// Entries 0-15, as 6-bit DAC values: the 16 text colours, except that the
// five a bond line is drawn in (single 7, double 4, triple 1, aromatic 6,
// amide 11) are light enough to read on the black background.
constexpr uint8_t text_colours[16][3] = {{0, 0, 0},    {24, 40, 63}, {0, 42, 0},   {0, 42, 42},
                                         {63, 24, 24}, {42, 0, 42},  {63, 42, 8},  {48, 48, 48},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// The colour group of each ramp offset (the element table's OFF column).
struct Ramp {
  int offset;
  Rgb colour;
};
constexpr Ramp ramps[] = {
    {16, {235, 235, 235}},   // hydrogen: white
    {32, {120, 120, 124}},   // carbon: charcoal grey
    {48, {40, 70, 250}},     // nitrogen: blue
    {64, {235, 20, 20}},     // oxygen: red
    {80, {40, 220, 40}},     // fluorine, chlorine: green
    {96, {150, 35, 35}},     // bromine: dark red
    {112, {255, 40, 150}},   // unknown elements, dummy atoms: pink
    {128, {135, 20, 170}},   // iodine: dark violet
    {144, {30, 220, 230}},   // noble gases, lanthanides, actinides: cyan
    {160, {255, 130, 0}},    // phosphorus, iron, selenium: orange
    {176, {250, 220, 40}},   // sulfur: yellow
    {192, {240, 175, 130}},  // boron, silicon, metalloids, astatine: beige
    {208, {150, 70, 230}},   // alkali metals: violet
    {224, {0, 130, 20}},     // alkaline earth metals: dark green
    {240, {175, 180, 195}},  // other metals: silver
};

constexpr int shades = 15;  // pixel values 1..15
constexpr int sprite_count = 28;

uint8_t six_bit(double v) { return uint8_t(std::clamp(std::lround(v * 63.0 / 255.0), 0L, 63L)); }

// Shade v of 1..15: from a dim rim through the full colour (at about 3/4)
// to a highlight that goes most of the way to white.
Rgb shade(Rgb c, int v) {
  double t = double(v - 1) / (shades - 1);
  constexpr double full = 0.72;
  if (t <= full) {
    double k = 0.16 + 0.84 * t / full;
    return {int(c.r * k), int(c.g * k), int(c.b * k)};
  }
  double w = (t - full) / (1 - full) * 0.8;
  return {int(c.r + (255 - c.r) * w), int(c.g + (255 - c.g) * w), int(c.b + (255 - c.b) * w)};
}

std::vector<uint8_t> make_palette() {
  std::vector<uint8_t> pal(768, 0);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) pal[i * 3 + k] = text_colours[i][k];
  for (const Ramp& ramp : ramps)
    for (int v = 1; v <= shades; ++v) {
      Rgb c = shade(ramp.colour, v);
      uint8_t* p = &pal[(ramp.offset + v) * 3];
      p[0] = six_bit(c.r), p[1] = six_bit(c.g), p[2] = six_bit(c.b);
    }
  return pal;
}

// Ball k: a sphere of diameter 2k - 1 lit from the upper left and a little
// from the front. Returns the pixel values row by row (0 outside).
std::vector<uint8_t> make_ball(int k) {
  const int d = 2 * k - 1;
  const double r = d / 2.0;
  // A pixel belongs to the ball when its centre lies inside a circle a
  // little smaller than the box, so small balls come out round, not square.
  const double inside = k <= 2 ? r * 0.94 : r + 0.1;
  const double lx = -0.55, ly = -0.6, lz = 0.58;
  const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  std::vector<uint8_t> pixels(size_t(d) * d, 0);
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < d; ++x) {
      double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
      double rr = dx * dx + dy * dy;
      if (std::sqrt(rr) * r > inside) continue;
      double nz = std::sqrt(std::max(0.0, 1 - std::min(rr, 1.0)));
      double facing = (dx * lx + dy * ly + nz * lz) / ln;
      // Light wrapped a little round the ball, so the shadow side still shows its shape.
      double diffuse = std::max(0.0, (facing + 0.3) / 1.3);
      // Highlight: reflection of the light towards the viewer (0, 0, 1).
      double rz = 2 * std::max(0.0, facing) * nz - lz / ln;
      double specular = std::pow(std::max(0.0, rz), 12);
      double level = std::clamp(0.8 * diffuse + 0.3 * specular, 0.0, 1.0);
      pixels[size_t(y) * d + x] = uint8_t(1 + std::lround(level * (shades - 1)));
    }
  return pixels;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  f.close();
  if (!f) {
    std::fprintf(stderr, "mkballs: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkballs OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<uint8_t> btm;
  // The viewer loads the largest ball first.
  for (int k = sprite_count; k >= 1; --k) {
    std::vector<uint8_t> r = btm::record(2 * k - 1, 2 * k - 1, make_ball(k));
    btm.insert(btm.end(), r.begin(), r.end());
  }
  bool ok = write_file(dir + "/KALOSKOP.PAL", make_palette());
  ok = write_file(dir + "/KALOSKOP.BTM", btm) && ok;
  return ok ? 0 : 1;
}
