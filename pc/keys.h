// Keys as the BIOS keyboard delivers them: the characters of the control
// keys, and the scan codes that follow the 0 of an extended key.
#pragma once

#include <cstdint>

namespace pc::keys {

constexpr uint8_t backspace = 8, tab = 9, enter = 13, escape = 27;
constexpr uint8_t ctrl_q = 17, ctrl_y = 25;

namespace scan {
constexpr uint8_t esc = 1, backspace = 14, tab = 15, enter = 28, alt_x = 45, space = 57;
constexpr uint8_t f1 = 59;  // F1..F10 are 59..68
constexpr uint8_t home = 71, up = 72, pgup = 73, left = 75, right = 77;
constexpr uint8_t end = 79, down = 80, pgdn = 81, ins = 82, del = 83;
}  // namespace scan

}  // namespace pc::keys
