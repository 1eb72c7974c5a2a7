// Frame rendering: projection, the erase of what a page showed when it was
// last drawn, bond lines and shaded balls far to near, and the page flip.
#include <cmath>
#include <cstdint>

#include "fastgraf/fastgraf.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"

namespace scene {

using molecule::atomzahl;
using molecule::bindzahl;
using molecule::Patom;

toldline oldline[1001];
int16_t actpage = 0;
bool first[2] = {true, true};

namespace {

// Screen coordinates are kept where a sprite placed around them and the
// rectangle arithmetic of the driver still fit 16 bits.
constexpr double screen_limit = 16383.0;

// Round to nearest, halves to even, as std::nearbyint in the default
// rounding mode, but inline: adding and taking away 2^52 leaves no
// fraction bits. Values of 2^52 and more are whole already; NaN stays NaN.
// (A negative value that rounds to zero may come out as +0 here.) The
// sign picks the direction by copysign, not a jump: the signs of a frame's
// coordinates follow no pattern.
double round_even(double v) {
  constexpr double two52 = 4503599627370496.0;
  if (!(std::fabs(v) < two52)) return v;
  const double shift = std::copysign(two52, v);
  return (v + shift) - shift;
}

// A line record that clips to nothing, for bonds not drawn on a page.
constexpr toldline_entry no_line = {-1, -1, -1, -1};

// The sprite of an atom in front of the eye whose projected size is
// `size` × d / den.
int16_t sprite_number(double size, double den) {
  const double projected = std::fabs(round_even(size * d / den));
  return projected < 27.5 ? int16_t(int16_t(projected) + 1) : int16_t(state::maxblob);
}

}  // namespace

bool in_front(const molecule::tatom& a) { return a.zk < dist; }

namespace {

// Two doubles worked on side by side, a screen x and y, in one SSE2
// register: the two divisions and roundings of a projection become one
// each. Each lane computes exactly what the scalar form does.
using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));
using PairInt = int32_t __attribute__((vector_size(8)));

// round_even on both lanes.
Pair round_even(Pair v) {
  constexpr double two52 = 4503599627370496.0;
  const PairMask sign = PairMask(v) & PairMask(Pair{-0.0, -0.0});
  const PairMask magnitude = PairMask(v) & ~PairMask(Pair{-0.0, -0.0});
  const Pair shift = Pair(PairMask(Pair{two52, two52}) | sign);
  const Pair rounded = (v + shift) - shift;
  return Pair(magnitude) < Pair{two52, two52} ? rounded : v;  // false for NaN
}

// to_screen on both lanes.
PairInt to_screen(Pair v) {
  const Pair low = {-screen_limit, -screen_limit}, high = {screen_limit, screen_limit};
  v = v >= low ? v : low;  // NaN too
  v = v > high ? high : v;
  return __builtin_convertvector(v, PairInt);
}

// What a projection takes from the view, read once per frame: loads of
// the globals in between the record stores would have to be made again.
struct Eye {
  double dist;
  Pair centre;
};
Eye the_eye() { return {double(dist), Pair{double(maxxh), double(maxyh)}}; }

// The screen position of atom `a`, and its sprite number, 0 for an atom at
// or behind the eye.
[[gnu::always_inline]] inline int16_t project(molecule::tatom& a, const Eye& eye) {
  if (!(a.zk < eye.dist)) {  // in_front
    a.screenx = int16_t(maxxh);
    a.screeny = int16_t(maxyh);
    return 0;
  }
  const double den = a.zk - eye.dist;
  const Pair q = Pair{a.xk * d, a.yk * d} / Pair{den, den};
  const PairInt s = to_screen(round_even(q) + eye.centre);
  a.screenx = int16_t(s[0]);
  a.screeny = int16_t(s[1]);
  return sprite_number(a.size, den);
}

}  // namespace

void project_atoms() {
  const Eye eye = the_eye();
  for (int i = 1; i <= atomzahl; ++i) project(*Patom[i], eye);
}

namespace {

// Where atom `a`'s ball goes on page p, with sprite `os` (0: the atom is at
// or behind the eye and gets an empty placement, so that the erase of that
// page stays exact).
void place_ball(molecule::tatom& a, int p, int16_t os) {
  molecule::toldatom_entry& o = a.old[p];
  o.os = 1;
  o.osx = 0;
  o.osy = 0;
  if (os != 0) {
    o.os = os;
    const fastgraf::PBitMap sprite = state::blob[o.os];
    if (sprite != nullptr) {
      o.osx = int16_t(sprite->b);
      o.osy = int16_t(sprite->h);
    }
  }
  o.ox = int16_t(a.screenx - o.osx / 2);
  o.oy = int16_t(a.screeny - o.osy / 2 + 1);
}

// The screen's largest x and y, asked for once per frame.
struct Screen {
  int32_t xmax, ymax;
};
Screen the_screen() { return {fastgraf::GetMaxX(), fastgraf::GetMaxY()}; }

// `line`, with a segment wholly on the screen, which clipping would leave
// as it is, going straight to the driver.
[[gnu::always_inline]] inline void screen_line(const Screen& s, int16_t x1, int16_t y1, int16_t x2,
                                               int16_t y2, uint8_t colour) {
  const auto on = [&s](int16_t x, int16_t y) {
    return uint32_t(int32_t(x)) <= uint32_t(s.xmax) && uint32_t(int32_t(y)) <= uint32_t(s.ymax);
  };
  if (on(x1, y1) && on(x2, y2)) fastgraf::Line(x1, y1, x2, y2, colour);
  else line(x1, y1, x2, y2, colour);
}

void bond_on(const Screen& s, uint16_t b) {
  molecule::tbind& bond = molecule::bind[b];
  bond.drawn = nicht;
  toldline_entry& o = oldline[b][actpage];
  if (bond.p1 == nullptr || bond.p2 == nullptr || !in_front(*bond.p1) || !in_front(*bond.p2)) {
    o = no_line;
    return;
  }
  o = {bond.p1->screenx, bond.p1->screeny, bond.p2->screenx, bond.p2->screeny};
  screen_line(s, o.olx1, o.oly1, o.olx2, o.oly2, bond.mehrfach);
}

void listed_bond_on(const Screen& s, uint16_t b) {
  if (b >= 1 && b <= bindzahl && molecule::bind[b].drawn != nicht) bond_on(s, b);
}

void bonds_on(const Screen& s, int i) {
  const molecule::ptatom a = Patom[i];
  for (int j = 0; j < a->anzbind && j < 6; ++j) listed_bond_on(s, a->bindpnr[j]);
  if (a->anzbind == 6 && extra_count > 0) {
    int from, to;
    extra_bonds_of(a, from, to);
    for (int k = from; k < to; ++k) listed_bond_on(s, extra_bond[k].bond);
  }
}

}  // namespace

void draw_bonds(int i) { bonds_on(the_screen(), i); }

void draw_bond(uint16_t b) { bond_on(the_screen(), b); }

namespace {

// What draw_bonds (i) draws, in the same order: the bonds of atom `a`
// still to be drawn in this frame, each marked drawn and put at
// frame_bonds[count] on; the new count. A bond is taken or passed by an
// addition instead of a jump: which end of a bond the depth order meets
// first follows no pattern a branch predictor could learn.
uint16_t frame_bonds[molecule::maxlines + 1];

int take_bonds(molecule::tatom& a, int count) {
  const auto take = [&count](uint16_t b) {
    if (b < 1 || b > bindzahl) return;
    molecule::tbind& bond = molecule::bind[b];
    frame_bonds[count] = b;
    count += bond.drawn != nicht;
    bond.drawn = nicht;
  };
  for (int j = 0; j < a.anzbind && j < 6; ++j) take(a.bindpnr[j]);
  if (a.anzbind == 6 && extra_count > 0) {
    int from, to;
    extra_bonds_of(&a, from, to);
    for (int k = from; k < to; ++k) take(extra_bond[k].bond);
  }
  return count;
}

// The line of each bond taken for the frame, frame_line[k] for
// frame_bonds[k], as bond_on records and draws it: no_line, not shown, for
// a bond with an end missing or not in front of the eye.
struct FrameLine {
  toldline_entry line;
  uint8_t colour;
  bool shown;
};
FrameLine frame_line[molecule::maxlines + 1];

// All ends are projected by then. A pass of its own, so that the reads of
// the bonds' atoms, scattered in memory, overlap each other instead of
// each waiting in between the drawing of two lines.
void take_lines(int taken) {
  const double eye = dist;
  for (int k = 0; k < taken; ++k) {
    const molecule::tbind& bond = molecule::bind[frame_bonds[k]];
    const molecule::ptatom p1 = bond.p1, p2 = bond.p2;
    FrameLine& f = frame_line[k];
    if (p1 == nullptr || p2 == nullptr || !(p1->zk < eye) || !(p2->zk < eye)) {
      f = {no_line, 0, false};
      continue;
    }
    f = {{p1->screenx, p1->screeny, p2->screenx, p2->screeny}, bond.mehrfach, true};
  }
}

// What the frame draws of the atom of depth rank i, and the rectangle its
// ball had on the page when the page was last drawn, which the erase
// fills.
struct Ball {
  int16_t x, y;
  uint8_t os, color;
  bool shown;
};
Ball ball[molecule::maxatoms + 1];
struct BallRect {
  int16_t x, y, w, h;
};
BallRect erased[molecule::maxatoms + 1];
// The bonds the atom of rank i draws: frame_bonds[bonds_at[i]] up to
// before bonds_at[i + 1].
int bonds_at[molecule::maxatoms + 2];

// The projection, and in the same pass over the atoms, in depth order,
// all else the frame takes from their records: the rectangle each ball had
// on page p, its new placement, and the bonds it draws, then their lines.
// Each record is visited once, while it is in the cache; the erase and the
// drawing then read compact lists.
void prepare_frame(int p, bool bonds) {
  const Eye eye = the_eye();
  int taken = 0;
  for (int i = 1; i <= atomzahl; ++i) {
    molecule::tatom& a = *Patom[i];
    const int16_t os = project(a, eye);
    molecule::toldatom_entry& o = a.old[p];
    erased[i] = {o.ox, o.oy, o.osx, o.osy};
    place_ball(a, p, os);
    ball[i] = {o.ox, o.oy, uint8_t(o.os), a.color, o.osx > 0};
    bonds_at[i] = taken;
    if (bonds) taken = take_bonds(a, taken);
  }
  bonds_at[atomzahl + 1] = taken;
  take_lines(taken);
}

// The erase's first half: the bond lines page p shows, in the background.
void erase_lines(int p) {
  const Screen s = the_screen();
  for (int b = 1; b <= bindzahl; ++b) {
    const toldline_entry& o = oldline[b][p];
    screen_line(s, o.olx1, o.oly1, o.olx2, o.oly2, 0);
  }
}

// erasemol, with the rectangles as prepare_frame found them.
void erase_page(int p) {
  erase_lines(p);
  for (int i = atomzahl; i >= 1; --i) {
    const BallRect& r = erased[i];
    fastgraf::Rect(r.x, r.y, r.w, r.h, 0);
  }
}

}  // namespace

// The frame's steps in their order, except that each ball is placed and
// each bond taken before the erase rather than just before it is drawn:
// the erase reads neither the new placement nor the marks, so the pixels
// are the same.
void plotmol() {
  const bool bonds = state::option.bonds, atoms = state::option.atoms;
  prepare_frame(actpage, bonds);
  fastgraf::WaitForRetrace();
  if (!first[actpage]) erase_page(actpage);
  first[actpage] = false;
  const Screen s = the_screen();
  for (int i = 1; i <= atomzahl; ++i) {
    for (int k = bonds_at[i]; k < bonds_at[i + 1]; ++k) {
      const FrameLine& f = frame_line[k];
      oldline[frame_bonds[k]][actpage] = f.line;
      if (f.shown) screen_line(s, f.line.olx1, f.line.oly1, f.line.olx2, f.line.oly2, f.colour);
    }
    const Ball& b = ball[i];
    if (atoms && b.shown) fastgraf::PutShapeAdd(b.x, b.y, b.color, state::blob[b.os]);
  }
  nicht = !nicht;
  fastgraf::SetVisualPage(uint8_t(actpage));
  actpage = int16_t(1 - actpage);
  fastgraf::SetActivePage(uint8_t(actpage));
}

void erasemol() {
  const int p = actpage;
  erase_lines(p);
  for (int i = atomzahl; i >= 1; --i) {
    const molecule::toldatom_entry& o = Patom[i]->old[p];
    fastgraf::Rect(o.ox, o.oy, o.osx, o.osy, 0);
  }
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  TLine l{x1, y1, x2, y2};
  if (clip2(l)) fastgraf::Line(l.x1, l.y1, l.x2, l.y2, colour);
}

}  // namespace scene
