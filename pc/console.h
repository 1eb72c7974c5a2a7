// The 80x25 colour text console: cells of (character, attribute), text
// windows, colours, cursor, formatted writes, the bell, key input and delays.
// Positions are (column, row) from 1; inside a window they are relative to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::console {

constexpr int columns = 80;
constexpr int rows = 25;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

// Colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8-15 their bright forms (14 yellow, 15 white).
void window(int x1, int y1, int x2, int y2);  // screen coordinates, opens at top left
void clrscr();                                // clear the window in the background colour
void clreol();
void gotoxy(int x, int y);  // relative to the window
int wherex();
int wherey();
void textcolor(uint8_t colour);       // 0-15
void textbackground(uint8_t colour);  // 0-7
void highvideo();                     // foreground | 8
void lowvideo();                      // foreground & 7
uint8_t textattr();

// Writes at the cursor; wraps at the window's right edge and scrolls inside
// the window. Character 7 sounds the bell and takes no cell; 13 returns to
// the window's first column, 10 moves down (scrolling at the bottom).
void write(std::string_view text);
void writeln(std::string_view text = {});
// Formatted fields, right-aligned in `width` columns (no padding when the
// value is wider).
void write_int(int64_t value, int width = 0);
void write_real(double value, int width, int decimals);  // fixed decimals
void write_bool(bool value, int width = 0);              // "TRUE" / "FALSE"
void write_str(std::string_view text, int width);

// DOS standard output: written at the cursor as above and, the same text,
// to the host's standard output, so a terminal user sees it after the
// window closes (reports, start-up errors, the termination line).
void write_std(std::string_view text);
void writeln_std(std::string_view text = {});

// Keys: a test whether a keystroke waits (a poll: 1 ms passes when none
// does), and a read without echo that blocks. An extended key reads as 0,
// then its scan code.
bool keypressed();
uint8_t readkey();

void delay(uint32_t ms);

// The screen as it stands (front ends, shots, tests).
const Cell& cell(int x, int y);  // screen coordinates from 1
struct CursorState {
  int x = 1, y = 1;  // screen coordinates
  // Scan lines of the 16-line cell, as BIOS function 01h set them: 10h/00h
  // hides the cursor, 10h/0Eh is a low line (14-15), 01h/10h a block (1-15).
  uint8_t start = 0x0E, end = 0x0F;
  bool visible() const;
  // The scan lines (0-15) the cursor covers when visible.
  int first_line() const;
  int last_line() const;
};
CursorState cursor();
void set_cursor_shape(uint8_t start, uint8_t end);  // BIOS function 01h
// Resets to an 80x25 black screen, light grey text, full window (mode 3).
void reset();

}  // namespace pc::console
