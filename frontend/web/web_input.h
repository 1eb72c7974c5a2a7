// The page's events turned into the PC's input: keys through the shared
// key mapping (the window's), the mouse captured by a click on the screen
// (pointer lock, released with Escape as browsers require, or Ctrl+F10),
// the wheel as notches, the page's buttons and dropped files.
#pragma once

#include "frontend/web/web_host.h"

namespace frontend::web {

// Registers the page's event callbacks; each hands its input to `host`.
void listen(WebHost& host);

}  // namespace frontend::web
