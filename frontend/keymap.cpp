/*
 * Turns the window's key events and typed text into PC keystrokes, and picks out the combinations
 * the host keeps for itself. Keys with a fixed meaning go through tables, letters with Ctrl or Alt
 * are computed, and other characters come as UTF-8 text converted to code page 437.
 */
#include "frontend/keymap.h"

#include "frontend/cp437.h"

namespace frontend {

namespace {

namespace keys = pc::keys;

struct Stroke {
  Key key;
  Keystroke stroke;
};

constexpr Stroke plain[] = {
    {Key::enter, {keys::enter, scan::enter}},
    {Key::kp_enter, {keys::enter, scan::enter}},
    {Key::escape, {keys::escape, scan::esc}},
    {Key::tab, {keys::tab, scan::tab}},
    {Key::backspace, {keys::backspace, scan::backspace}},
    {Key::up, {0, scan::up}},
    {Key::down, {0, scan::down}},
    {Key::left, {0, scan::left}},
    {Key::right, {0, scan::right}},
    {Key::home, {0, scan::home}},
    {Key::end, {0, scan::end}},
    {Key::pgup, {0, scan::pgup}},
    {Key::pgdn, {0, scan::pgdn}},
    {Key::ins, {0, scan::ins}},
    {Key::del, {0, scan::del}},
};

// The keypad's second meaning, without NumLock.
constexpr Stroke keypad[] = {
    {Key::kp_7, {0, scan::home}},     {Key::kp_8, {0, scan::up}},    {Key::kp_9, {0, scan::pgup}},
    {Key::kp_4, {0, scan::left}},     {Key::kp_6, {0, scan::right}}, {Key::kp_1, {0, scan::end}},
    {Key::kp_2, {0, scan::down}},     {Key::kp_3, {0, scan::pgdn}},  {Key::kp_0, {0, scan::ins}},
    {Key::kp_period, {0, scan::del}},
};

struct Own {
  Key key;
  bool ctrl, alt;
  bool repeats;  // a held key acts again at each repeat
  HostKey does;
};

// Ctrl and Alt must both match exactly, so Ctrl+Alt+F5 is no screenshot.
constexpr Own own_keys[] = {
    {Key::enter, false, true, false, HostKey::fullscreen},
    {Key::kp_enter, false, true, false, HostKey::fullscreen},
    {Key::f10, true, false, true, HostKey::release_mouse},
    {Key::f5, true, false, false, HostKey::screenshot},
    {Key::f6, true, false, false, HostKey::record},
};

bool is_letter(Key key) { return key >= Key::a && key <= Key::z; }

}  // namespace

// The plain table is searched before the modifiers are looked at, so its keys give the same stroke
// with or without them.
std::optional<Keystroke> keystroke_of(Key key, Modifiers mods) {
  for (const Stroke& s : plain)
    if (s.key == key) return s.stroke;
  // Relies on F1 to F10 being consecutive in Key: F3 gives the scan code of F1 plus 2.
  if (key >= Key::f1 && key <= Key::f10)
    return Keystroke{0, uint8_t(scan::f1 + (uint8_t(key) - uint8_t(Key::f1)))};
  if (!mods.numlock) {
    for (const Stroke& s : keypad)
      if (s.key == key) return s.stroke;
  }
  // AltGr does not count as Alt, so a letter typed with it alone gives no keystroke here.
  const bool alt = mods.alt && !mods.altgr;
  if (is_letter(key)) {
    const char letter = char('a' + (uint8_t(key) - uint8_t(Key::a)));
    if (mods.ctrl && !alt) return ctrl_key(letter);
    if (alt && !mods.ctrl) return alt_key(letter);
  }
  return std::nullopt;
}

bool text_is_combination(Modifiers mods) {
  if (mods.altgr) return false;
  // True for exactly one of the two; Ctrl and Alt together count as text, as AltGr does.
  return mods.alt != mods.ctrl;
}

// Appends to what the list already holds. Text that does not decode adds nothing at all, while a
// character without a code, or with one below 32, is left out alone.
void text_keystrokes(std::string_view utf8, std::vector<Keystroke>& out) {
  std::vector<char32_t> chars;
  if (!decode_utf8(utf8, chars)) return;
  for (char32_t c : chars) {
    const std::optional<uint8_t> code = unicode_to_cp437(c);
    if (code && *code >= 32) out.push_back(char_key(*code));
  }
}

// A repeat of a key that does not repeat is still returned, with its second value false: holding
// Ctrl+F5 gives true once, then false.
std::optional<OwnKey> own_key(Key key, Modifiers mods, bool repeat) {
  for (const Own& o : own_keys) {
    if (o.key == key && o.ctrl == mods.ctrl && o.alt == mods.alt)
      return OwnKey{o.does, o.repeats || !repeat};
  }
  return std::nullopt;
}

}  // namespace frontend
