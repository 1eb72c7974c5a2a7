// Scene preparation: each atom's bonds, centring, colours and sizes from the
// element table, the graphics mode, and the starting viewing distance.
#include <algorithm>
#include <cmath>
#include <functional>

#include "fastgraf/fastgraf.h"
#include "molecule/elements.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"

namespace scene {

using molecule::atomzahl;
using molecule::bindzahl;
using molecule::Patom;

bool erfolg = false;
uint16_t maxxh = 0, maxyh = 0;
int16_t dist = 1, maxdist = 1;
bool nicht = true;

textra_bond extra_bond[maxextra];
int extra_count = 0;

namespace {

bool extra_before(const textra_bond& a, const textra_bond& b) {
  return std::less<molecule::ptatom>()(a.atom, b.atom);
}

void append_bond(molecule::tatom& a, uint16_t b) {
  if (a.anzbind < 6) {
    a.bindpnr[a.anzbind] = b;
    ++a.anzbind;
  } else if (extra_count < maxextra) {
    extra_bond[extra_count++] = {&a, b};
  }
}

}  // namespace

void find_partners() {
  for (int i = 1; i <= atomzahl; ++i) Patom[i]->anzbind = 0;
  extra_count = 0;
  for (int i = 1; i <= bindzahl; ++i) {
    molecule::tbind& b = molecule::bind[i];
    if (b.p1 != nullptr) append_bond(*b.p1, uint16_t(i));
    if (b.p2 != nullptr) append_bond(*b.p2, uint16_t(i));
    b.drawn = false;
  }
  // Bonds were appended in ascending order; a stable sort keeps it per atom.
  std::stable_sort(extra_bond, extra_bond + extra_count, extra_before);
}

void extra_bonds_of(molecule::ptatom atom, int& from, int& to) {
  const textra_bond key{atom, 0};
  from =
      int(std::lower_bound(extra_bond, extra_bond + extra_count, key, extra_before) - extra_bond);
  to = int(std::upper_bound(extra_bond, extra_bond + extra_count, key, extra_before) - extra_bond);
}

void schwerpunkt() {
  if (atomzahl == 0) return;
  double sx = 0, sy = 0, sz = 0;
  for (int i = 1; i <= atomzahl; ++i) {
    sx += Patom[i]->xk;
    sy += Patom[i]->yk;
    sz += Patom[i]->zk;
  }
  sx /= atomzahl;
  sy /= atomzahl;
  sz /= atomzahl;
  for (int i = 1; i <= atomzahl; ++i) {
    Patom[i]->xk -= sx;
    Patom[i]->yk -= sy;
    Patom[i]->zk -= sz;
  }
}

void make_colors() {
  const bool mol = state::option.filetype == state::extname[state::filetype_mol];
  const bool dat = state::option.filetype == state::extname[state::filetype_dat];
  for (int i = 1; i <= atomzahl; ++i) {
    molecule::tatom& a = *Patom[i];
    const int j = mol || dat ? molecule::element_entry(a.element.view(), dat) : 0;
    if (j != 0) {
      a.color = uint8_t(molecule::element[j].farbe & 0xFF);
      a.size = size * molecule::element[j].groesse;
    } else {
      a.color = unknown_color;
      a.size = size * unknown_groesse;
    }
  }
}

double find_farest() {
  double result = 0;
  for (int i = 1; i <= atomzahl; ++i) {
    const molecule::tatom& a = *Patom[i];
    for (double v : {a.xk, a.yk, a.zk})
      if (std::fabs(v) > result) result = std::fabs(v);
  }
  return result;
}

int16_t start_dist(double farest, uint16_t centre_row) {
  // With the projection's 500, 700 puts an atom of the middle plane at the
  // farthest coordinate five sevenths of the way from the centre to the
  // edge: the molecule opens filling most of the screen, with a margin.
  double start = std::nearbyint(farest * 700.0 / centre_row);
  if (!(start >= 1)) start = 1;  // also a 0/0 of an empty molecule on a failed mode
  if (start > 32767) start = 32767;
  return int16_t(start);
}

void init() {
  find_partners();
  if (state::option.center) schwerpunkt();
  make_colors();
  erfolg = fastgraf::InitGraph(state::grafmode);
  maxxh = uint16_t(fastgraf::GetMaxX() >> 1);
  maxyh = uint16_t(fastgraf::GetMaxY() >> 1);
  actpage = 0;
  // A mode that failed, or that has no second page, is not drawn into: the
  // display checks erfolg and numpages and does not start.
  if (erfolg && fastgraf::numpages >= 2) {
    fastgraf::SetActivePage(1);
    fastgraf::ClearScreen();
    fastgraf::SetActivePage(0);
    fastgraf::ClearScreen();
    fastgraf::SetAllPalette(state::palette);
  }
  sin_factor();
  dist = start_dist(find_farest(), maxyh);
  // Zooming in stops at half the opening distance, the picture about twice
  // as large; the 1 keeps the eye off the middle plane at the smallest ones.
  maxdist = int16_t(std::nearbyint(dist * 0.5) + 1);
  nicht = true;
}

}  // namespace scene
