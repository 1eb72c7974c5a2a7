/*
 * Turns wheel travel into keystrokes pushed straight into the PC's keyboard buffer.
 */
#include "frontend/wheel.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/keys.h"
#include "pc/keyboard.h"
#include "pc/vga/scanout.h"

namespace frontend {

void wheel_zoom(int notches) {
  if (pc::vga::screen().kind != pc::vga::ScreenKind::graphics) return;
  const Keystroke key = char_key(notches > 0 ? '+' : '-');
  // The key already holds the sign: -8 pushes '-' five times, 0 pushes nothing.
  for (int n = std::min(std::abs(notches), 5); n > 0; --n)
    pc::keyboard::push(key.character, key.scan);
}

}  // namespace frontend
