// Keystrokes as the BIOS buffers them, and the names scripts give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keys.h"

namespace frontend {

struct Keystroke {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;
};

// The BIOS scan codes, as the program reads them.
namespace scan = pc::keys::scan;

// The keystroke of a printable character (32..126) as the US keyboard
// sends it; characters of other layouts get scan code 0.
Keystroke char_key(uint8_t character);
// Ctrl-letter: character 1..26 with the letter's scan code.
Keystroke ctrl_key(char letter);
// Alt-letter: extended key with the letter's scan code (alt-x is 0, 45).
Keystroke alt_key(char letter);

// A script's key name: a single printable character, or one of enter esc
// tab bksp space up down left right home end pgup pgdn ins del f1..f10
// alt-x ctrl-a..ctrl-z (names without regard to case).
std::optional<Keystroke> named_key(std::string_view name);

}  // namespace frontend
