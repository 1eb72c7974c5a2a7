// The mouse device as front ends feed it: raw motion in mickeys and the
// states of three buttons. The driver (interrupt 33h) reads it.
#pragma once

#include <cstdint>

namespace pc::mouse {

enum Button : uint8_t { left = 0, right = 1, middle = 2 };

void move(int dx, int dy);  // mickeys, positive right and down
void set_button(Button b, bool down);

}  // namespace pc::mouse
