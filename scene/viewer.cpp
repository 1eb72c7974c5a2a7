// The viewing loop: one key and one mouse reading per pass at most, then a
// depth sort and a frame. It never waits for input; the retrace paces it.
#include <cstdlib>

#include "pc/console.h"
#include "pc/keys.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "textui/mouse.h"

namespace scene {

using state::taste;

namespace {

namespace scan = pc::keys::scan;

void load_angle(int degrees) {
  sin_f = sintab[degrees];
  cos_f = costab[degrees];
}

}  // namespace

void mirror() {
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    molecule::tatom& a = *molecule::Patom[i];
    const double x = a.xk;
    a.xk = a.yk;
    a.yk = x;
  }
}

// Typed-ahead and auto-repeated keys are dropped: a held key gives at most
// one step per frame.
void restore_key(uint8_t previous_key) {
  while (pc::console::keypressed()) pc::console::readkey();
  taste = previous_key;
}

void mouse_step() {
  // The mouse turns by angles of its own, loaded straight into the rotation
  // factors; the step angle is kept aside and put back with its factors at
  // the end, so that the keys go on turning by their own step.
  const uint8_t speed = state::option.speed;
  int16_t h = 0, v = 0;
  textui::Get_Mouse_Movement(h, v);
  textui::Get_Mouse();
  const bool left = textui::Button[0];
  const int av = std::abs(int(v)), ah = std::abs(int(h));
  if (v != 0 && !left) {
    load_angle(av % 359);
    rotx(v);
  }
  if (h != 0 && !left) {
    load_angle(ah % 359);
    roty(h);
  }
  if (h != 0 && left) {
    load_angle(ah % 359);
    rotz(h);
  }
  if (v < 0 && left && dist + av < farthest_dist) dist = int16_t(dist + av);
  if (v > 0 && left && dist - av >= maxdist) dist = int16_t(dist - av);
  state::option.speed = speed;
  sin_factor();
}

void user() {
  uint8_t previous_key = taste;
  sortz();
  plotmol();
  do {
    if (state::option.idnum == state::device_mouse) mouse_step();
    bool key_read = false;
    if (pc::console::keypressed()) {
      previous_key = taste;
      taste = pc::console::readkey();
      key_read = true;
    }
    switch (taste) {
      case 'm':
        mirror();
        restore_key(previous_key);
        break;
      case 'f':
        if (state::option.speed < 10) ++state::option.speed;
        sin_factor();
        restore_key(previous_key);
        break;
      case 's':
        if (state::option.speed > 1) --state::option.speed;
        sin_factor();
        restore_key(previous_key);
        break;
      case '+':
        if (dist > maxdist) --dist;
        restore_key(previous_key);
        break;
      case '-':
        if (dist < farthest_dist) ++dist;
        restore_key(previous_key);
        break;
      case '7': rotx(1); break;
      case '9': rotx(-1); break;
      case '4': roty(1); break;
      case '6': roty(-1); break;
      case '1': rotz(1); break;
      case '3': rotz(-1); break;
      case '0': rotxy(1, -1); break;
      case 0:
        // The scan code follows only a 0 read in this pass; a 0 carried in
        // from elsewhere must not block the loop on a read.
        if (!key_read) break;
        taste = pc::console::readkey();
        switch (taste) {
          case scan::left: roty(1); break;
          case scan::right: roty(-1); break;
          case scan::down: rotx(1); break;
          case scan::up: rotx(-1); break;
          default: break;
        }
        restore_key(previous_key);
        break;
      default: break;
    }
    sortz();
    plotmol();
  } while (taste != pc::keys::escape && !textui::Button[1]);
  taste = state::key_neutral;
}

}  // namespace scene
