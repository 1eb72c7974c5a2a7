// The one-line editor and the text cursor's shapes. The field starts at
// (x, y) of the current window and is `len` columns wide; the text holds at
// most len - 1 characters, so the column after it stays free for the cursor.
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

std::string edit(uint8_t x, uint8_t y, std::string_view s, uint8_t len) {
  if (!insertm) box_cursor();
  std::string text(s);
  size_t p = 0;

  auto place_cursor = [&] { pc::console::gotoxy(x + int(p), y); };
  // Rewrites the text from p to its end and one blank behind it (the
  // character a removal leaves over).
  auto redraw_tail = [&] {
    place_cursor();
    pc::console::write(std::string_view(text).substr(p));
    pc::console::write(" ");
  };

  pc::console::gotoxy(x, y);
  pc::console::write(text);
  if (text.size() < len) pc::console::write(std::string(len - text.size(), ' '));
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
        case scan::alt_x:
          done = true;
          break;
        case scan::right:
          if (p < text.size()) ++p;
          break;
        case scan::left:
          if (p > 0) --p;
          break;
        case scan::home:
          p = 0;
          break;
        case scan::end:
          p = text.size();
          break;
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
        default:
          break;
      }
      place_cursor();
    } else if (c == keys::enter || c == keys::escape || c == keys::tab) {
      done = true;
    } else if (c == keys::backspace) {
      if (p > 0) {
        text.erase(p - 1, 1);
        --p;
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
        place_cursor();
        if (len > p) pc::console::write(std::string(len - p, ' '));
        place_cursor();
      }
      code = after_ctrl_q;
    } else if (c >= 32 && c <= 254) {
      if (number_only && c == ',') c = '.';
      if (number_only && !number_character(c)) {
        bell();
      } else if (insertm) {
        if (text.size() + 1 < len) {
          text.insert(p, 1, char(c));
          redraw_tail();
          ++p;
          place_cursor();
        } else {
          bell();
        }
      } else if (p + 1 < len) {
        if (p < text.size()) {
          text[p] = char(c);
          redraw_tail();
        } else {
          text += char(c);
          place_cursor();
          pc::console::write(std::string(1, char(c)));
        }
        ++p;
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
