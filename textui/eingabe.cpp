// The one-line editor and the text cursor's shapes. The field starts at
// (x, y) of the current window and is `len` columns wide; by default the
// text holds at most len - 1 characters, so the column after it stays free
// for the cursor. A longer text scrolls sideways inside the field.
#include "textui/eingabe.h"

#include <string>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/keys.h"

namespace textui {

bool insertm = true;
bool number_only = false;
uint8_t exitcode = 0;

namespace {

namespace keys = pc::keys;
namespace scan = pc::keys::scan;
constexpr uint8_t after_ctrl_q = 255;

// Video BIOS function 01h: CH start, CL end scan line.
void set_cursor(uint8_t start_line, uint8_t end_line) {
  pc::Regs r;
  r.ax = 0x0100;
  r.cx = uint16_t((start_line << 8) | end_line);
  pc::int10(r);
}

void bell() { pc::console::write("\a"); }

bool number_character(uint8_t c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }

}  // namespace

void init_eingabe() {
  number_only = false;
  insertm = true;
}

void cursor_off() { set_cursor(0x10, 0x00); }
void box_cursor() { set_cursor(0x01, 0x10); }
void low_cursor() { set_cursor(0x10, 0x0E); }

std::string edit(uint8_t x, uint8_t y, std::string_view s, uint8_t len, size_t longest) {
  if (!insertm) box_cursor();
  std::string text(s);
  if (len == 0) return text;
  if (longest == 0) longest = len - 1u;
  size_t p = 0;
  // The first character shown: the field shows len characters from here,
  // and moves sideways only when the cursor would leave it.
  size_t first = 0;

  auto place_cursor = [&] { pc::console::gotoxy(x + int(p - first), y); };
  // Rewrites the field from the column of text position `from` (first or
  // later) to its end: the text from there, then blanks (the characters a
  // removal leaves over).
  auto draw_from = [&](size_t from) {
    pc::console::gotoxy(x + int(from - first), y);
    const size_t room = len - (from - first);
    const std::string_view rest =
        from < text.size() ? std::string_view(text).substr(from, room) : std::string_view();
    pc::console::write(rest);
    if (rest.size() < room) pc::console::write(std::string(room - rest.size(), ' '));
  };
  auto redraw_tail = [&] { draw_from(p); };
  auto draw_field = [&] { draw_from(first); };
  // Keeps the cursor inside the field; redraws all of it when it moved.
  auto follow_cursor = [&] {
    size_t want = first;
    if (p < first) want = p;
    if (p >= first + len) want = p - len + 1;
    if (want != first) {
      first = want;
      draw_field();
    }
  };

  draw_field();
  place_cursor();

  for (bool done = false; !done;) {
    uint8_t c = pc::console::readkey();
    uint8_t code = c;
    if (c == 0) {
      code = pc::console::readkey();
      switch (code) {
        case scan::up:
        case scan::down:
        case scan::pgup:
        case scan::pgdn:
        case scan::alt_x: done = true; break;
        case scan::right:
          if (p < text.size()) ++p;
          break;
        case scan::left:
          if (p > 0) --p;
          break;
        case scan::home: p = 0; break;
        case scan::end: p = text.size(); break;
        case scan::ins:
          insertm = !insertm;
          if (insertm) {
            low_cursor();
          } else {
            box_cursor();
          }
          break;
        case scan::del:
          if (p < text.size()) text.erase(p, 1);
          redraw_tail();
          break;
        default: break;
      }
      follow_cursor();
      place_cursor();
    } else if (c == keys::enter || c == keys::escape || c == keys::tab) {
      done = true;
    } else if (c == keys::backspace) {
      if (p > 0) {
        text.erase(p - 1, 1);
        --p;
        follow_cursor();
        redraw_tail();
        place_cursor();
      }
    } else if (c == keys::ctrl_q) {
      const uint8_t second = pc::console::readkey();
      // An extended key as the second key is taken whole, so its scan code
      // is not typed as a character afterwards.
      if (second == 0) pc::console::readkey();
      if (second == keys::ctrl_y) {
        text.erase(p);
        redraw_tail();
        place_cursor();
      }
      code = after_ctrl_q;
    } else if (c >= 32 && c <= 254) {
      if (number_only && c == ',') c = '.';
      if (number_only && !number_character(c)) {
        bell();
      } else if (insertm ? text.size() < longest : p < longest) {
        if (insertm || p == text.size()) {
          text.insert(p, 1, char(c));
        } else {
          text[p] = char(c);
        }
        redraw_tail();
        ++p;
        follow_cursor();
        place_cursor();
      } else {
        bell();
      }
    }
    exitcode = code;
  }
  low_cursor();
  return text;
}

}  // namespace textui
