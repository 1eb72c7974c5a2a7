// The window probe's screen, drawn by the probe in the window and by the
// window test on its own PC to know what the window must show.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/console.h"
#include "pc/vga/window.h"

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

// In the 320x200 graphics mode: all black but block n, a 40x30 square of
// a colour and at a place of its own.
inline void draw_block(int n) {
  uint8_t* screen = pc::vga::video_window();
  std::memset(screen, 0, 320 * 200);
  const int x0 = 20 + 70 * (n % 4), y0 = 20 + 50 * (n % 3);
  for (int y = y0; y < y0 + 30; ++y) std::memset(screen + y * 320 + x0, 9 + n % 7, 40);
}

}  // namespace probe
