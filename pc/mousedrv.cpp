// The mouse driver (interrupt 33h) over the mouse device. The device
// gathers raw motion and button states; the driver turns motion into a
// cursor position at the set speed, held in the set range, and keeps the
// motion counters that function 0Bh reads.
#include <algorithm>

#include "pc/bios.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/mouse.h"

namespace pc {

namespace {

struct MouseDriver {
  bool installed = true;
  uint8_t buttons = 0;         // bit 0 left, 1 right, 2 middle
  int x = 320, y = 100;        // cursor position
  int min_x = 0, max_x = 639;  // range
  int min_y = 0, max_y = 199;
  int mickeys_h = 8, mickeys_v = 16;  // mickeys per 8 pixels
  int rest_x = 0, rest_y = 0;         // motion not yet a whole pixel (mickeys * 8)
  uint16_t count_x = 0, count_y = 0;  // motion counters, 16-bit as the driver keeps them
  // What the last reads returned, to tell a poll that finds nothing new.
  uint16_t read_x = 0xFFFF, read_y = 0xFFFF;
  uint8_t read_buttons = 0xFF;
};

MouseDriver drv;

void reset_driver() {
  const bool installed = drv.installed;
  const uint8_t buttons = drv.buttons;  // the buttons are held as they are
  drv = MouseDriver{};
  drv.installed = installed;
  drv.buttons = buttons;
  drv.x = (drv.min_x + drv.max_x + 1) / 2;
  drv.y = (drv.min_y + drv.max_y + 1) / 2;
}

void hold_in_range() {
  drv.x = std::clamp(drv.x, drv.min_x, drv.max_x);
  drv.y = std::clamp(drv.y, drv.min_y, drv.max_y);
}

// Whole pixels out of mickeys at `per_8` mickeys per 8 pixels; the
// remainder is kept for the next motion so slow moves are not lost.
int pixels(int mickeys, int per_8, int& rest) {
  const long long total = (long long)mickeys * 8 + rest;
  const long long whole = total / per_8;
  rest = int(total - whole * per_8);
  return int(std::clamp<long long>(whole, -1000000, 1000000));
}

void set_range(int& low, int& high, uint16_t a, uint16_t b) {
  low = int16_t(a);
  high = int16_t(b);
  if (low > high) std::swap(low, high);
}

}  // namespace

namespace mouse {

void power_on(bool driver_installed) {
  drv = MouseDriver{};
  drv.installed = driver_installed;
}

void move(int dx, int dy) {
  drv.count_x = uint16_t(drv.count_x + dx);
  drv.count_y = uint16_t(drv.count_y + dy);
  drv.x = int(std::clamp<long long>((long long)drv.x + pixels(dx, drv.mickeys_h, drv.rest_x),
                                    drv.min_x, drv.max_x));
  drv.y = int(std::clamp<long long>((long long)drv.y + pixels(dy, drv.mickeys_v, drv.rest_y),
                                    drv.min_y, drv.max_y));
}

void set_button(Button b, bool down) {
  if (b > middle) return;
  const uint8_t bit = uint8_t(1u << b);
  drv.buttons = down ? uint8_t(drv.buttons | bit) : uint8_t(drv.buttons & ~bit);
}

}  // namespace mouse

// Functions used: 0 reset and detect, 3 position and buttons, 4 set
// position, 7/8 horizontal/vertical range, 0Bh motion counters, 0Fh mickeys
// per 8 pixels. Without a driver the interrupt vector leads nowhere: no
// register changes, except that function 0 answers AX = 0, which is what
// a program tests to find that no driver is installed.
void int33(Regs& r) {
  if (!drv.installed) {
    if (r.ax == 0x0000) r.ax = 0;
    return;
  }
  switch (r.ax) {
    case 0x0000:
      reset_driver();
      r.ax = 0xFFFF;
      r.bx = 3;
      break;
    case 0x0003: {
      host().pump();
      r.bx = drv.buttons;
      r.cx = uint16_t(drv.x);
      r.dx = uint16_t(drv.y);
      const bool news = r.cx != drv.read_x || r.dx != drv.read_y || r.bx != drv.read_buttons;
      drv.read_x = r.cx, drv.read_y = r.dx, drv.read_buttons = uint8_t(r.bx);
      if (!news) idle_poll();
      break;
    }
    case 0x0004:
      drv.x = int16_t(r.cx);
      drv.y = int16_t(r.dx);
      hold_in_range();
      break;
    case 0x0007:
      set_range(drv.min_x, drv.max_x, r.cx, r.dx);
      hold_in_range();
      break;
    case 0x0008:
      set_range(drv.min_y, drv.max_y, r.cx, r.dx);
      hold_in_range();
      break;
    case 0x000B:
      host().pump();
      r.cx = drv.count_x;
      r.dx = drv.count_y;
      drv.count_x = 0, drv.count_y = 0;
      if (r.cx == 0 && r.dx == 0) idle_poll();
      break;
    case 0x000F:
      // A speed of 0 or below would stop the cursor for good: ignored.
      if (int16_t(r.cx) > 0) drv.mickeys_h = int16_t(r.cx), drv.rest_x = 0;
      if (int16_t(r.dx) > 0) drv.mickeys_v = int16_t(r.dx), drv.rest_y = 0;
      break;
    default: break;
  }
}

}  // namespace pc
