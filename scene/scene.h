// Scene preparation, rotation, depth order, frame rendering and the
// viewing loop: the molecule on screen.
#pragma once

#include <cstdint>

#include "molecule/model.h"

namespace scene {

// ---- preparation (prepare.cpp) ----
extern bool erfolg;  // "success": the graphics mode of the display could be set
extern uint16_t maxxh, maxyh;
extern int16_t dist, maxdist;
// "not": the value a bond's `drawn` takes once drawn in the current frame.
// It flips every frame, so no pass is needed to clear the marks.
extern bool nicht;
// An atom's size is `size` times its element's size factor; an element the
// table does not hold is drawn with the colour ramp and size factor below.
constexpr double size = 0.25;
constexpr double unknown_groesse = 1.48;
constexpr uint8_t unknown_color = 112;
void init();
void find_partners();
void schwerpunkt();
void make_colors();
double find_farest();

// The viewing distance for a farthest coordinate on a screen whose centre
// row is `centre_row`: never below 1 (an atom at the origin must not sit in
// the eye) and never beyond the 16-bit range.
int16_t start_dist(double farest, uint16_t centre_row);

// Bonds beyond the six an atom record has room for. find_partners keeps
// them here, ordered by atom and then by bond number, so that every bond
// of the list is drawn however many meet at one atom.
struct textra_bond {
  molecule::ptatom atom;
  uint16_t bond;
};
constexpr int maxextra = 2 * molecule::maxlines;
extern textra_bond extra_bond[maxextra];
extern int extra_count;
// The bonds of `atom` beyond its sixth, as a range of extra_bond.
void extra_bonds_of(molecule::ptatom atom, int& from, int& to);

// ---- rotation (rotation.cpp) ----
extern double sintab[361], costab[361];
extern double sin_f, cos_f;
enum tControl : uint8_t { xrot = 0, yrot = 1, zrot = 2, ddist = 3 };
void make_sintab();
void sin_factor();
void rotx(int16_t dir);
void roty(int16_t dir);
void rotz(int16_t dir);
// rotx (xdir) and then roty (ydir) by the same step, in one pass over the
// atoms: the spin of the view.
void rotxy(int16_t xdir, int16_t ydir);

// ---- depth order (depth.cpp) ----
void sortz();
void sort_range(int16_t l, int16_t r);

// ---- frame rendering (render.cpp) ----
constexpr double d = 500.0;  // projection constant: pixels per unit at distance 1
struct TLine {
  int16_t x1, y1, x2, y2;
};
struct toldline_entry {
  int16_t olx1, oly1, olx2, oly2;
};
using toldline = toldline_entry[2];
extern toldline oldline[1001];  // 1..1000
extern int16_t actpage;
extern bool first[2];
void plotmol();
void erasemol();
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
bool clip2(TLine& l);
// Steps of plotmol.
void project_atoms();
void draw_bonds(int i);
void draw_bond(uint16_t b);
// An atom is drawn only while it lies in front of the eye (zk < dist).
bool in_front(const molecule::tatom& a);

// ---- viewing loop (viewer.cpp) ----
void user();
// Steps of user.
void mouse_step();
void mirror();
void restore_key(uint8_t previous_key);
constexpr int16_t farthest_dist = 62;  // the zoom's upper limit

}  // namespace scene
