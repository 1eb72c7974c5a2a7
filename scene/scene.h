// Scene preparation, rotation, depth order, frame rendering and the
// viewing loop: the molecule on screen.
#pragma once

#include <cstdint>

namespace scene {

// ---- preparation (prepare.cpp) ----
extern bool erfolg;
extern uint16_t maxxh, maxyh;
extern int16_t dist, maxdist;
extern bool nicht;
void init();
void find_partners();
void schwerpunkt();
void make_colors();
double find_farest();

// ---- rotation (rotation.cpp) ----
extern double sintab[361], costab[361];
extern double sin_f, cos_f;
enum tControl : uint8_t { xrot = 0, yrot = 1, zrot = 2, ddist = 3 };
void make_sintab();
void sin_factor();
void rotx(int16_t dir);
void roty(int16_t dir);
void rotz(int16_t dir);

// ---- depth order (depth.cpp) ----
void sortz();

// ---- frame rendering (render.cpp) ----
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

// ---- viewing loop (viewer.cpp) ----
void user();

}  // namespace scene
