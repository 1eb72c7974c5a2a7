// The window probe's screen, drawn by the probe in the window and by the
// window test on its own PC to know what the window must show.
#pragma once

#include "pc/console.h"

namespace probe {

inline void draw_screen() {
  using namespace pc::console;
  set_cursor_shape(0x10, 0x00);  // no cursor: the picture does not blink
  textbackground(1);
  textcolor(15);
  clrscr();
  gotoxy(3, 2);
  write("KALOSKOP WINDOW PROBE");
  for (uint8_t colour = 0; colour < 8; ++colour) {
    textbackground(colour);
    for (int row = 5; row <= 8; ++row) {
      gotoxy(3 + colour * 9, row);
      write("        ");
    }
  }
  textbackground(1);
  textcolor(14);
  gotoxy(3, 12);
  write("\xDB\xDB\xB1\xB0 keys and mouse echo on standard output");
  textcolor(12);
  gotoxy(1, 25);
  write("bottom line \xC4\xC4\xC4\xC4");
}

}  // namespace probe
