// The one-line text editor and the cursor shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textui {

extern bool insertm;
extern bool number_only;
extern uint8_t exitcode;

void init_eingabe();  // module start-up
void cursor_off();
void box_cursor();
void low_cursor();
// Edits `s` in a field of `len` columns at (x, y) of the current window.
// The text holds at most `longest` characters (len - 1 when 0); a text
// longer than the field scrolls sideways so that the cursor stays in it.
std::string edit(uint8_t x, uint8_t y, std::string_view s, uint8_t len, size_t longest = 0);

}  // namespace textui
