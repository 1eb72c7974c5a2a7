/*
 * Turns characters, letters and script key names into the character and scan code pairs a BIOS
 * buffer holds. Two constant tables drive it: the keyboard rows give the scan code of a typed
 * character, and the named keys carry finished pairs. Looking up a name tries a single character
 * first, then the table, then the ctrl- and f forms, and builds its answer with the same functions
 * that callers can use directly. Nothing here keeps state.
 */
#include "frontend/keys.h"

#include <cctype>
#include <string>

namespace frontend {

namespace {

// The US keyboard's rows: position i of each string is scan code first + i.
struct KeyRow {
  uint8_t first;
  const char* plain;
  const char* shifted;
};
constexpr KeyRow rows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Both strings of a row are searched at once, so 'a' and 'A' share position 0 of the row that
// starts at 30 and both give 30. A character on no row gives 0.
uint8_t scan_of(uint8_t character) {
  if (character == ' ') return scan::space;
  for (const KeyRow& row : rows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      if (row.plain[i] == char(character) || row.shifted[i] == char(character)) {
        return uint8_t(row.first + i);
      }
    }
  }
  return 0;
}

struct NamedKey {
  const char* name;
  Keystroke key;
};
constexpr NamedKey names[] = {
    {"enter", {pc::keys::enter, scan::enter}},
    {"esc", {pc::keys::escape, scan::esc}},
    {"tab", {pc::keys::tab, scan::tab}},
    {"bksp", {pc::keys::backspace, scan::backspace}},
    {"space", {' ', scan::space}},
    {"up", {0, scan::up}},
    {"down", {0, scan::down}},
    {"left", {0, scan::left}},
    {"right", {0, scan::right}},
    {"home", {0, scan::home}},
    {"end", {0, scan::end}},
    {"pgup", {0, scan::pgup}},
    {"pgdn", {0, scan::pgdn}},
    {"ins", {0, scan::ins}},
    {"del", {0, scan::del}},
    {"alt-x", {0, scan::alt_x}},
};

}  // namespace

Keystroke char_key(uint8_t character) { return {character, scan_of(character)}; }

Keystroke ctrl_key(char letter) {
  const char lower = char(std::tolower(uint8_t(letter)));
  // Expects a letter: 'C' becomes 'c', character 3, scan code 43 + 3 = 46.
  return {uint8_t(lower - 'a' + 1), scan_of(uint8_t(lower))};
}

Keystroke alt_key(char letter) { return {0, scan_of(uint8_t(std::tolower(uint8_t(letter))))}; }

std::optional<Keystroke> named_key(std::string_view name) {
  if (name.size() == 1) {
    const uint8_t c = uint8_t(name[0]);
    if (c > ' ' && c < 127) return char_key(c);
    return std::nullopt;
  }
  std::string lower;
  for (char c : name) lower += char(std::tolower(uint8_t(c)));
  for (const NamedKey& k : names) {
    if (lower == k.name) return k.key;
  }
  if (lower.size() == 6 && lower.starts_with("ctrl-") && lower[5] >= 'a' && lower[5] <= 'z') {
    return ctrl_key(lower[5]);
  }
  // A lone "f" was answered above as a character, so lower[1] exists here. "f10" gives 10; "f01"
  // and "f11" fall through to no key.
  if (lower.starts_with("f") && lower.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(uint8_t(lower[i]))) return std::nullopt;
      n = n * 10 + (lower[i] - '0');
    }
    if (lower[1] != '0' && n >= 1 && n <= 10) return Keystroke{0, uint8_t(scan::f1 + n - 1)};
  }
  return std::nullopt;
}

}  // namespace frontend
