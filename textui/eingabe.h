// The one-line text editor and the cursor shapes.
#pragma once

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
std::string edit(uint8_t x, uint8_t y, std::string_view s, uint8_t len);

}  // namespace textui
