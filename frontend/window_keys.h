// SDL's keys and modifiers as the key mapping's own.
#pragma once

#include <SDL_keyboard.h>

#include "frontend/keymap.h"

namespace frontend {

Key key_of(const SDL_Keysym& k);
Modifiers modifiers_of(uint16_t sdl_mod);

}  // namespace frontend
