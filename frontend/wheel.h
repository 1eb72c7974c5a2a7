// The mouse wheel, in the window and on the web page alike.
#pragma once

namespace frontend {

// The wheel zooms: `notches` (up > 0) become as many + or - keystrokes, at
// most 5 a turn, in graphics modes only.
void wheel_zoom(int notches);

}  // namespace frontend
