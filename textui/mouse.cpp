// The mouse module: each operation fills the register set, calls the
// resident driver (interrupt 33h) and copies the results out.
#include "textui/mouse.h"

#include <cmath>

#include "fastgraf/fastgraf.h"
#include "pc/bios.h"

namespace textui {

uint8_t Button_Number = 0;
uint16_t Mx = 0, My = 0;
bool Button[3] = {};
bool Mouse_Moved = false;
double Ratio = 0;

namespace {

pc::Regs vms;
uint16_t oldx = 0, oldy = 0;  // the last reading that counted as a move
uint16_t MaxX = 0, MaxY = 0;

void call_driver(uint16_t function) {
  vms.ax = function;
  pc::int33(vms);
}

}  // namespace

void reset_mouse_module() {
  Button_Number = 0;
  Mx = My = 0;
  Button[0] = Button[1] = Button[2] = false;
  Mouse_Moved = false;
  Ratio = 0;
  vms = pc::Regs{};
  oldx = oldy = 0;
  MaxX = MaxY = 0;
}

// The vertical speed follows the screen's proportions; a screen of one row
// (a largest y of 0) gets the horizontal speed rather than a division by 0.
bool Init_Mouse() {
  call_driver(0x0000);
  if (vms.ax == 0) return false;
  Button_Number = uint8_t(vms.bx & 0xFF);
  MaxX = fastgraf::GetMaxX();
  MaxY = fastgraf::GetMaxY();
  Ratio = MaxY == 0 ? 1.0 : MaxX / 1.6 / MaxY;
  Set_Mouse_Range(0, 0, MaxX, MaxY);
  Set_Mouse_Ratio(8);
  Set_Mouse(0, 0);
  Get_Mouse();
  return true;
}

void Get_Mouse() {
  Mouse_Moved = false;
  call_driver(0x0003);
  Mx = vms.cx;
  My = vms.dx;
  Button[0] = (vms.bx & 1) != 0;
  Button[1] = (vms.bx & 2) != 0;
  Button[2] = (vms.bx & 4) != 0;
  if (Mx != oldx || My != oldy) {
    oldx = Mx;
    oldy = My;
    Mouse_Moved = true;
  }
}

void Set_Mouse(uint16_t mx, uint16_t my) {
  vms.cx = mx;
  vms.dx = my;
  call_driver(0x0004);
}

void Set_Mouse_Range(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  vms.cx = x1;
  vms.dx = x2;
  call_driver(0x0007);
  vms.cx = y1;
  vms.dx = y2;
  call_driver(0x0008);
}

// rx mickeys per 8 pixels across, rx * Ratio (rounded half to even) down.
void Set_Mouse_Ratio(uint16_t rx) {
  vms.cx = rx;
  vms.dx = uint16_t(int64_t(std::nearbyint(rx * Ratio)));
  call_driver(0x000F);
}

void Get_Mouse_Movement(int16_t& xmov, int16_t& ymov) {
  call_driver(0x000B);
  xmov = int16_t(vms.cx);
  ymov = int16_t(vms.dx);
}

}  // namespace textui
