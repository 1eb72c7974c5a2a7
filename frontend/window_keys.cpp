/*
 * Translates SDL's key symbols, scancodes and modifier bits into the key mapping's own values;
 * both functions work from their argument alone and keep no state.
 */
#include "frontend/window_keys.h"

namespace frontend {

Key key_of(const SDL_Keysym& k) {
  // Letters by the layout, the rest by their place.
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return letter_key(char('a' + (k.sym - SDLK_a)));
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN: return Key::enter;
    case SDL_SCANCODE_KP_ENTER: return Key::kp_enter;
    case SDL_SCANCODE_ESCAPE: return Key::escape;
    case SDL_SCANCODE_TAB: return Key::tab;
    case SDL_SCANCODE_BACKSPACE: return Key::backspace;
    case SDL_SCANCODE_UP: return Key::up;
    case SDL_SCANCODE_DOWN: return Key::down;
    case SDL_SCANCODE_LEFT: return Key::left;
    case SDL_SCANCODE_RIGHT: return Key::right;
    case SDL_SCANCODE_HOME: return Key::home;
    case SDL_SCANCODE_END: return Key::end;
    case SDL_SCANCODE_PAGEUP: return Key::pgup;
    case SDL_SCANCODE_PAGEDOWN: return Key::pgdn;
    case SDL_SCANCODE_INSERT: return Key::ins;
    case SDL_SCANCODE_DELETE: return Key::del;
    // Zero needs its own case: its scancode follows that of 9, so the digit range below leaves it
    // out.
    case SDL_SCANCODE_KP_0: return Key::kp_0;
    case SDL_SCANCODE_KP_PERIOD: return Key::kp_period;
    default: break;
  }
  // F1 to F12 have consecutive scancodes: F5 lies 4 past F1 and gives function_key(5). F13 and up
  // end as Key::other.
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12)
    return function_key(1 + (k.scancode - SDL_SCANCODE_F1));
  // SDL numbers the keypad's digits 1..9, then 0.
  if (k.scancode >= SDL_SCANCODE_KP_1 && k.scancode <= SDL_SCANCODE_KP_9)
    return keypad_digit(1 + (k.scancode - SDL_SCANCODE_KP_1));
  // Also reached by the main row's digits and by letters outside a to z, such as Cyrillic ones.
  return Key::other;
}

Modifiers modifiers_of(uint16_t sdl_mod) {
  Modifiers m;
  // KMOD_CTRL and KMOD_ALT each combine the left and right bits, so either side's key sets the
  // flag.
  m.ctrl = (sdl_mod & KMOD_CTRL) != 0;
  m.alt = (sdl_mod & KMOD_ALT) != 0;
  m.altgr = (sdl_mod & KMOD_MODE) != 0;
  m.numlock = (sdl_mod & KMOD_NUM) != 0;
  return m;
}

}  // namespace frontend
