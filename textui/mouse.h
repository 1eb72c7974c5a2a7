// A thin layer over the mouse driver (interrupt 33h).
#pragma once

#include <cstdint>

namespace textui {

extern uint8_t Button_Number;
extern uint16_t Mx, My;
extern bool Button[3];
extern bool Mouse_Moved;
extern double Ratio;

bool Init_Mouse();
void Get_Mouse();
void Set_Mouse(uint16_t mx, uint16_t my);
void Set_Mouse_Range(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void Set_Mouse_Ratio(uint16_t rx);
void Get_Mouse_Movement(int16_t& xmov, int16_t& ymov);
void reset_mouse_module();  // program start values (tests)

}  // namespace textui
