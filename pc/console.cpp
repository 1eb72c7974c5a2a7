#include "pc/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pc/devices.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc::console {

namespace {

constexpr uint8_t default_attribute = 0x07;  // light grey on black
constexpr int widest_field = 255;

Cell screen[rows][columns];
// The text window in screen coordinates, inclusive.
int win_left = 1, win_top = 1, win_right = columns, win_bottom = rows;
int cursor_x = 1, cursor_y = 1;  // screen coordinates
uint8_t attribute = default_attribute;
uint8_t cursor_start = 0x0E, cursor_end = 0x0F;
int pending_scan = -1;  // the second half of an extended key

void fill(int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x) screen[y - 1][x - 1] = Cell{' ', attribute};
}

void scroll_window_up() {
  for (int y = win_top; y < win_bottom; ++y)
    for (int x = win_left; x <= win_right; ++x) screen[y - 1][x - 1] = screen[y][x - 1];
  fill(win_bottom, win_left, win_right);
}

void line_feed() {
  if (cursor_y < win_bottom) {
    ++cursor_y;
  } else {
    scroll_window_up();
  }
}

void put(uint8_t c) {
  switch (c) {
    case 7: host().beep(); return;
    case 8:
      if (cursor_x > win_left) --cursor_x;
      return;
    case 10: line_feed(); return;
    case 13: cursor_x = win_left; return;
    default: break;
  }
  screen[cursor_y - 1][cursor_x - 1] = Cell{c, attribute};
  // The cursor never rests outside the window: writing its last column
  // moves on to the next line at once, scrolling at the bottom.
  if (++cursor_x > win_right) {
    cursor_x = win_left;
    line_feed();
  }
}

void write_field(const std::string& text, int width) {
  width = std::min(width, widest_field);
  for (int i = int(text.size()); i < width; ++i) put(' ');
  write(text);
}

}  // namespace

void power_on() {
  reset();
  pending_scan = -1;
}

void reset() {
  attribute = default_attribute;
  win_left = 1, win_top = 1, win_right = columns, win_bottom = rows;
  for (int y = 1; y <= rows; ++y) fill(y, 1, columns);
  cursor_x = 1, cursor_y = 1;
  cursor_start = 0x0E, cursor_end = 0x0F;
}

// A window that does not fit the screen is ignored, as the console of the
// program's DOS compilers did.
void window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > columns || y2 > rows || x1 > x2 || y1 > y2) return;
  win_left = x1, win_top = y1, win_right = x2, win_bottom = y2;
  cursor_x = x1, cursor_y = y1;
}

void clrscr() {
  for (int y = win_top; y <= win_bottom; ++y) fill(y, win_left, win_right);
  cursor_x = win_left, cursor_y = win_top;
}

void clreol() { fill(cursor_y, cursor_x, win_right); }

void gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > win_right - win_left + 1 || y > win_bottom - win_top + 1) return;
  cursor_x = win_left + x - 1;
  cursor_y = win_top + y - 1;
}

int wherex() { return cursor_x - win_left + 1; }
int wherey() { return cursor_y - win_top + 1; }

// Bit 7 of a colour above 15 is the blink bit, as the attribute has it.
void textcolor(uint8_t colour) { attribute = uint8_t((attribute & 0x70) | (colour & 0x8F)); }
void textbackground(uint8_t colour) {
  attribute = uint8_t((attribute & 0x8F) | ((colour & 0x07) << 4));
}
void highvideo() { attribute = uint8_t(attribute | 0x08); }
void lowvideo() { attribute = uint8_t(attribute & ~0x08); }
uint8_t textattr() { return attribute; }

void write(std::string_view text) {
  for (char c : text) put(uint8_t(c));
}

void writeln(std::string_view text) {
  write(text);
  put(13);
  put(10);
}

void write_int(int64_t value, int width) { write_field(std::to_string(value), width); }

void write_real(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 30);
  std::string text;
  if (std::isnan(value)) {
    text = "NAN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-INF" : "INF";
  } else {
    // Fixed notation of a double needs at most 309 digits before the point.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text = buffer;
  }
  write_field(text, width);
}

void write_bool(bool value, int width) { write_field(value ? "TRUE" : "FALSE", width); }

void write_str(std::string_view text, int width) { write_field(std::string(text), width); }

void write_std(std::string_view text) {
  write(text);
  host().std_output(text);
}

void writeln_std(std::string_view text) {
  writeln(text);
  std::string line(text);
  line += '\n';
  host().std_output(line);
}

bool keypressed() {
  host().pump();
  if (pending_scan >= 0 || keyboard::waiting() > 0) return true;
  idle_poll();
  return false;
}

uint8_t readkey() {
  if (pending_scan >= 0) {
    const uint8_t scan = uint8_t(pending_scan);
    pending_scan = -1;
    return scan;
  }
  host().pump();
  uint8_t character = 0, scan = 0;
  while (!keyboard::pop(character, scan)) pass_time(Wait::key, 0);
  if (character == 0) pending_scan = scan;
  return character;
}

void delay(uint32_t ms) { pass_time(Wait::delay, now_us() + uint64_t(ms) * 1000); }

const Cell& cell(int x, int y) {
  static const Cell outside{};
  if (x < 1 || y < 1 || x > columns || y > rows) return outside;
  return screen[y - 1][x - 1];
}

// The shape rule, for the 16 scan lines of a cell: bit 5 of the start line
// switches the cursor off; a start line within the cell draws down to the
// end line; a start past the cell (10h or more) with a lower end line draws
// from the end line to the bottom of the cell, except end line 0, which is
// the usual "cursor off" (10h/00h).
bool CursorState::visible() const {
  if (start & 0x20) return false;
  const int s = start & 0x1F, e = end & 0x1F;
  if (s <= e) return s <= 15;
  return s > 15 && e > 0 && e <= 15;
}

int CursorState::first_line() const {
  const int s = start & 0x1F, e = end & 0x1F;
  return s <= e ? s : e;
}

int CursorState::last_line() const {
  const int s = start & 0x1F, e = end & 0x1F;
  return s <= e ? std::min(e, 15) : 15;
}

CursorState cursor() {
  CursorState c;
  c.x = cursor_x;
  c.y = cursor_y;
  c.start = cursor_start;
  c.end = cursor_end;
  return c;
}

void set_cursor_shape(uint8_t start, uint8_t end) {
  cursor_start = start;
  cursor_end = end;
}

}  // namespace pc::console
