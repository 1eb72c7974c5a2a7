// A host's keyboard mapped onto the PC's, with nothing of any one host in
// it: each host (the SDL window, a web page) turns its own key codes into a
// Key and the modifiers held; this gives the keystroke the BIOS would buffer
// for a key without text (cursor keys, function keys, Ctrl and Alt with a
// letter), the keystrokes of typed text, and the host's own keys, which
// the program never sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frontend/keys.h"

namespace frontend {

// A key by what it is. Letters are the layout's (the letter the key types),
// every other key is the one at that place on the keyboard.
enum class Key : uint8_t {
  other,  // nothing the PC has a keystroke for without text
  enter,
  escape,
  tab,
  backspace,
  up,
  down,
  left,
  right,
  home,
  end,
  pgup,
  pgdn,
  ins,
  del,
  f1,  // f1..f12 in order
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  kp_enter,
  kp_0,  // kp_0..kp_9 in order
  kp_1,
  kp_2,
  kp_3,
  kp_4,
  kp_5,
  kp_6,
  kp_7,
  kp_8,
  kp_9,
  kp_period,
  a,  // a..z in order
  z = a + 25,
};

constexpr Key letter_key(char lower) { return Key(uint8_t(Key::a) + (lower - 'a')); }
constexpr Key function_key(int n) { return Key(uint8_t(Key::f1) + (n - 1)); }  // 1..12
constexpr Key keypad_digit(int n) { return Key(uint8_t(Key::kp_0) + n); }      // 0..9

struct Modifiers {
  bool ctrl = false;
  bool alt = false;
  bool altgr = false;    // the layout's third-level shift (AltGr, Mode switch)
  bool numlock = false;  // the keypad types digits (as text) instead of moving
};

// The keystroke of a key that types no text, if it has one. Without
// NumLock the keypad is a second set of cursor keys; with it, its digits
// come as text. Ctrl or Alt (not both, not with AltGr) with a letter gives
// the Ctrl or Alt keystroke.
std::optional<Keystroke> keystroke_of(Key key, Modifiers mods);

// Text typed while Ctrl or Alt alone is held was already taken as a key
// combination. Ctrl and Alt together is AltGr on some layouts, so their
// text counts, as does text typed with AltGr.
bool text_is_combination(Modifiers mods);

// The keystrokes of typed text (UTF-8): each character that code page 437
// has and that is not a control character. Nothing on malformed text.
void text_keystrokes(std::string_view utf8, std::vector<Keystroke>& out);

// The host's own keys, kept from the program (DOS emulators' habits).
enum class HostKey : uint8_t {
  fullscreen,     // Alt+Enter
  release_mouse,  // Ctrl+F10
  screenshot,     // Ctrl+F5
  record,         // Ctrl+F6: starts and stops a film of the window
};

struct OwnKey {
  HostKey does;
  bool act = false;  // false: a held key's repeat, taken from the program but not acted on
};

// Whether a key press is one of the host's own keys; `repeat` for the
// repeats of a held key, which act only for keys that mean it.
std::optional<OwnKey> own_key(Key key, Modifiers mods, bool repeat);

}  // namespace frontend
