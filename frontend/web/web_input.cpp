#include "frontend/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "frontend/keymap.h"
#include "pc/mouse.h"

EM_JS(void, js_wake, (), { Module.page.wake(); });
EM_JS(void, js_key_taken, (int character, int scan), { Module.page.keyTaken(character, scan); });
EM_JS(void, js_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });

namespace frontend::web {

namespace {

// The screen: the canvas and the view it may be drawn into.
constexpr const char* screen_area = "#area";

WebHost* listener = nullptr;
bool captured = false;
unsigned swallowed = 0;    // buttons whose release belongs to a capturing click
double wheel_notches = 0;  // the wheel's travel not yet typed

void hand_over(Input in) {
  if (listener == nullptr) return;
  if (in.kind == Input::Kind::key) js_key_taken(in.a, in.b);
  listener->push(in);
  js_wake();
}

struct CodeKey {
  const char* code;
  Key key;
};
// The keys by their place on the keyboard (the event's code).
constexpr CodeKey code_keys[] = {
    {"Enter", Key::enter},
    {"NumpadEnter", Key::kp_enter},
    {"Escape", Key::escape},
    {"Tab", Key::tab},
    {"Backspace", Key::backspace},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::pgup},
    {"PageDown", Key::pgdn},
    {"Insert", Key::ins},
    {"Delete", Key::del},
    {"NumpadDecimal", Key::kp_period},
};

Key key_of(const EmscriptenKeyboardEvent& e) {
  const std::string_view code(e.code), key(e.key);
  for (const CodeKey& k : code_keys)
    if (code == k.code) return k.key;
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9')
    return keypad_digit(code[6] - '0');
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 12) return function_key(n);
  }
  // A letter is the one the layout types; a layout without Latin letters
  // gives the key's place.
  if (key.size() == 1 && std::isalpha(uint8_t(key[0])))
    return letter_key(char(std::tolower(uint8_t(key[0]))));
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return letter_key(char(code[3] - 'A' + 'a'));
  return Key::other;
}

// The text a key types: its key value when that is one character (named
// keys such as "Shift" or "Dead" are longer words).
std::string_view typed_text(const EmscriptenKeyboardEvent& e) {
  const std::string_view key(e.key);
  if (key.empty()) return {};
  const uint8_t lead = uint8_t(key[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  return length == key.size() ? key : std::string_view();
}

void set_capture(bool on) {
  if (on) {
    emscripten_request_pointerlock(screen_area, true);
  } else if (captured) {
    emscripten_exit_pointerlock();
  }
}

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void*) {
  if (e->metaKey) return false;  // the system's and the browser's keys
  const Key key = key_of(*e);
  const std::string_view text = typed_text(*e);
  Modifiers mods;
  mods.ctrl = e->ctrlKey;
  mods.alt = e->altKey;
  // The keypad types digits exactly when NumLock is on.
  mods.numlock =
      text.size() == 1 && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.' || text[0] == ',');
  if (const std::optional<OwnKey> own = own_key(key, mods, e->repeat)) {
    if (own->act) {
      switch (own->does) {
        case HostKey::fullscreen: js_toggle_fullscreen(); break;
        case HostKey::release_mouse: set_capture(false); break;
        case HostKey::screenshot: hand_over({Input::Kind::shot}); break;
        case HostKey::record: break;  // films are the window's alone
      }
    }
    return true;
  }
  if (const std::optional<Keystroke> k = keystroke_of(key, mods)) {
    hand_over({Input::Kind::key, k->character, k->scan});
    return true;
  }
  if (text.empty() || text_is_combination(mods)) return false;
  std::vector<Keystroke> keys;
  text_keystrokes(text, keys);
  for (const Keystroke& k : keys) hand_over({Input::Kind::key, k.character, k.scan});
  return !keys.empty();
}

std::optional<pc::mouse::Button> button_of(unsigned short dom_button) {
  switch (dom_button) {
    case 0: return pc::mouse::left;
    case 1: return pc::mouse::middle;
    case 2: return pc::mouse::right;
    default: return std::nullopt;
  }
}

EM_BOOL on_mouse_button(int type, const EmscriptenMouseEvent* e, void*) {
  const std::optional<pc::mouse::Button> b = button_of(e->button);
  if (!b) return false;
  const unsigned bit = 1u << e->button;
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  // A click on the screen captures the mouse; the program never sees it.
  if (down && !captured) {
    set_capture(true);
    swallowed |= bit;
    return true;
  }
  if (!down && (swallowed & bit)) {
    swallowed &= ~bit;
    return true;
  }
  if (!captured) return false;
  hand_over({Input::Kind::button, int(*b), down ? 1 : 0});
  return true;
}

EM_BOOL on_mouse_move(int, const EmscriptenMouseEvent* e, void*) {
  if (!captured || (e->movementX == 0 && e->movementY == 0)) return false;
  hand_over({Input::Kind::move, int(e->movementX), int(e->movementY)});
  return true;
}

EM_BOOL on_pointerlock(int, const EmscriptenPointerlockChangeEvent* e, void*) {
  captured = e->isActive;
  return false;
}

// A notch is 100 pixels or 3 lines of scrolling (what one click of a
// wheel gives in the common browsers); finer wheels add up to notches.
EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void*) {
  const double per_notch = e->deltaMode == DOM_DELTA_PIXEL  ? 100
                           : e->deltaMode == DOM_DELTA_LINE ? 3
                                                            : 1;
  wheel_notches += -e->deltaY / per_notch;
  const double whole = std::trunc(wheel_notches);
  if (whole != 0) {
    wheel_notches -= whole;
    hand_over({Input::Kind::wheel, int(whole)});
  }
  return true;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
  set_capture(false);
  return false;
}

EM_BOOL on_resize(int, const EmscriptenUiEvent*, void*) {
  listener->relayout();
  return false;
}

}  // namespace

void listen(WebHost& host) {
  listener = &host;
  const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(page, nullptr, true, on_key);
  emscripten_set_mousedown_callback(screen_area, nullptr, true, on_mouse_button);
  emscripten_set_mouseup_callback(page, nullptr, true, on_mouse_button);
  emscripten_set_mousemove_callback(page, nullptr, true, on_mouse_move);
  emscripten_set_wheel_callback(screen_area, nullptr, false, on_wheel);
  emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true,
                                            on_pointerlock);
  emscripten_set_blur_callback(page, nullptr, true, on_blur);
  emscripten_set_resize_callback(page, nullptr, false, on_resize);
}

}  // namespace frontend::web

// The page's buttons and its file drop call these.
extern "C" {

EMSCRIPTEN_KEEPALIVE void web_key(int character, int scan) {
  frontend::web::hand_over({frontend::web::Input::Kind::key, character, scan});
}

EMSCRIPTEN_KEEPALIVE void web_screenshot() {
  frontend::web::hand_over({frontend::web::Input::Kind::shot});
}

EMSCRIPTEN_KEEPALIVE void web_files_arrived() {
  frontend::web::hand_over({frontend::web::Input::Kind::files});
}
}
