/*
 * Turns the molecule in place by whole-degree steps. make_sintab must fill the tables before
 * sin_factor copies one entry of each into sin_f and cos_f; the rotations all use that shared
 * pair, whoever set it last. Each call overwrites the atoms' coordinates, so turns add up. The
 * direction gives only the sign: rotx(5) turns as far as rotx(1).
 */
#include <cmath>

#include "molecule/model.h"
#include "scene/scene.h"
#include "state/optrec.h"

namespace scene {

double sintab[361], costab[361];
// This start pair is the identity: a rotation before any angle is loaded moves nothing.
double sin_f = 0, cos_f = 1;

// Degrees to radians in extended precision; the tables round to double.
constexpr long double grad = 3.14159265358979323846264338327950288L / 180.0L;

void make_sintab() {
  for (int i = 0; i <= 360; ++i) {
    sintab[i] = double(std::sin(i * grad));
    costab[i] = double(std::cos(i * grad));
  }
}

void sin_factor() {
  cos_f = costab[state::option.speed];
  sin_f = sintab[state::option.speed];
}

void rotx(int16_t dir) {
  const double c = cos_f, s = dir > 0 ? sin_f : -sin_f;
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    molecule::tatom& a = *molecule::Patom[i];
    const double y = a.yk, z = a.zk;
    a.yk = c * y - s * z;
    a.zk = s * y + c * z;
  }
}

void roty(int16_t dir) {
  // A negative direction turns the x axis towards z.
  const double c = cos_f, s = dir < 0 ? sin_f : -sin_f;
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    molecule::tatom& a = *molecule::Patom[i];
    const double x = a.xk, z = a.zk;
    a.xk = c * x - s * z;
    a.zk = s * x + c * z;
  }
}

void rotxy(int16_t xdir, int16_t ydir) {
  const double c = cos_f, sx = xdir > 0 ? sin_f : -sin_f, sy = ydir < 0 ? sin_f : -sin_f;
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    molecule::tatom& a = *molecule::Patom[i];
    const double x = a.xk, y = a.yk, z = a.zk;
    // The second turn must work on the z that the first one leaves, so z1 stands in for z below.
    const double z1 = sx * y + c * z;  // rotx
    a.yk = c * y - sx * z;
    a.xk = c * x - sy * z1;  // roty
    a.zk = sy * x + c * z1;
  }
}

void rotz(int16_t dir) {
  const double c = cos_f, s = dir > 0 ? sin_f : -sin_f;
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    molecule::tatom& a = *molecule::Patom[i];
    const double x = a.xk, y = a.yk;
    a.xk = c * x + s * y;
    a.yk = c * y - s * x;
  }
}

}  // namespace scene
