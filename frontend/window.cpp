#include "frontend/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/keys.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/console.h"
#include "pc/mouse.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"

namespace frontend {

struct WindowHost::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0, texture_h = 0;
  // The frame last shown: an unchanged frame is not drawn again, so an idle
  // screen costs no rendering.
  std::vector<uint8_t> shown;
  int shown_w = 0, shown_h = 0;
  bool damaged = true;  // the window needs drawing although the frame is unchanged
  pc::Frame frame;
  // What a text screen's scan-out depends on, as it was last scanned out.
  std::vector<uint8_t> text_state, last_text_state;

  bool audio_tried = false;
  SDL_AudioDeviceID audio = 0;
  int audio_rate = 0;
  uint64_t tone_ends_us = 0;  // when the queued tone has played out
  bool playing = false;
};

namespace {

constexpr int initial_width = 960, initial_height = 720;
constexpr int tone_hz = 800, tone_ms = 120;
constexpr uint64_t event_interval_us = 4000;
// A poll that finds nothing sleeps 1 ms; after a second without any input
// it sleeps up to 10 ms (an event still wakes it at once), so that a program
// idling in a polling loop costs next to nothing.
constexpr uint64_t idle_after_us = 1'000'000, idle_poll_us = 10'000;

void push(Keystroke k) { pc::keyboard::push(k.character, k.scan); }

// The largest 4:3 rectangle centred in the window: the rest stays black.
SDL_Rect letterbox(int w, int h) {
  SDL_Rect r{0, 0, w, h};
  if (int64_t(w) * 3 > int64_t(h) * 4) {
    r.w = h * 4 / 3;
  } else {
    r.h = w * 3 / 4;
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// Keys the BIOS sends without a character of text input.
std::optional<Keystroke> special_key(const SDL_Keysym& k) {
  const bool numlock = (k.mod & KMOD_NUM) != 0;
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Keystroke{13, scan::enter};
    case SDL_SCANCODE_ESCAPE: return Keystroke{27, scan::esc};
    case SDL_SCANCODE_TAB: return Keystroke{9, scan::tab};
    case SDL_SCANCODE_BACKSPACE: return Keystroke{8, scan::backspace};
    case SDL_SCANCODE_UP: return Keystroke{0, scan::up};
    case SDL_SCANCODE_DOWN: return Keystroke{0, scan::down};
    case SDL_SCANCODE_LEFT: return Keystroke{0, scan::left};
    case SDL_SCANCODE_RIGHT: return Keystroke{0, scan::right};
    case SDL_SCANCODE_HOME: return Keystroke{0, scan::home};
    case SDL_SCANCODE_END: return Keystroke{0, scan::end};
    case SDL_SCANCODE_PAGEUP: return Keystroke{0, scan::pgup};
    case SDL_SCANCODE_PAGEDOWN: return Keystroke{0, scan::pgdn};
    case SDL_SCANCODE_INSERT: return Keystroke{0, scan::ins};
    case SDL_SCANCODE_DELETE: return Keystroke{0, scan::del};
    default: break;
  }
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F10) {
    return Keystroke{0, uint8_t(scan::f1 + (k.scancode - SDL_SCANCODE_F1))};
  }
  // Without NumLock the keypad is a second set of cursor keys; with it, its
  // digits come as text input.
  if (!numlock) {
    switch (k.scancode) {
      case SDL_SCANCODE_KP_7: return Keystroke{0, scan::home};
      case SDL_SCANCODE_KP_8: return Keystroke{0, scan::up};
      case SDL_SCANCODE_KP_9: return Keystroke{0, scan::pgup};
      case SDL_SCANCODE_KP_4: return Keystroke{0, scan::left};
      case SDL_SCANCODE_KP_6: return Keystroke{0, scan::right};
      case SDL_SCANCODE_KP_1: return Keystroke{0, scan::end};
      case SDL_SCANCODE_KP_2: return Keystroke{0, scan::down};
      case SDL_SCANCODE_KP_3: return Keystroke{0, scan::pgdn};
      case SDL_SCANCODE_KP_0: return Keystroke{0, scan::ins};
      case SDL_SCANCODE_KP_PERIOD: return Keystroke{0, scan::del};
      default: break;
    }
  }
  const bool alt = (k.mod & KMOD_ALT) != 0 && (k.mod & KMOD_MODE) == 0;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
    const char letter = char('a' + (k.sym - SDLK_a));
    if (ctrl && !alt) return ctrl_key(letter);
    if (alt && !ctrl) return alt_key(letter);
  }
  return std::nullopt;
}

// Text typed while Ctrl or Alt is held was taken as a key combination.
bool text_is_combination() {
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_MODE) return false;
  const bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
  return alt != ctrl;  // Ctrl+Alt together is AltGr on some layouts
}

void text_input(const char* utf8) {
  if (text_is_combination()) return;
  std::vector<char32_t> chars;
  if (!decode_utf8(utf8, chars)) return;
  for (char32_t c : chars) {
    const std::optional<uint8_t> code = unicode_to_cp437(c);
    if (code && *code >= 32) push(char_key(*code));
  }
}

std::optional<pc::mouse::Button> button_of(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return pc::mouse::left;
    case SDL_BUTTON_RIGHT: return pc::mouse::right;
    case SDL_BUTTON_MIDDLE: return pc::mouse::middle;
    default: return std::nullopt;
  }
}

// Everything a text-mode scan-out reads: cells, cursor, blink phase and the
// colour table's text colours.
void read_text_state(bool blink_on, std::vector<uint8_t>& state) {
  state.clear();
  for (int y = 1; y <= pc::console::rows; ++y) {
    for (int x = 1; x <= pc::console::columns; ++x) {
      const pc::console::Cell& c = pc::console::cell(x, y);
      state.push_back(c.character);
      state.push_back(c.attribute);
    }
  }
  // The blink phase matters only to a visible cursor and blinking text.
  const pc::console::CursorState cursor = pc::console::cursor();
  bool blinks = cursor.visible();
  for (size_t i = 1; i < state.size() && !blinks; i += 2) blinks = (state[i] & 0x80) != 0;
  for (int v : {cursor.x, cursor.y, int(cursor.start), int(cursor.end), int(blinks && blink_on)}) {
    state.push_back(uint8_t(v));
  }
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    pc::vga::dac_entry(uint8_t(i), rgb);
    state.insert(state.end(), rgb, rgb + 3);
  }
}

}  // namespace

WindowHost::WindowHost(Script script, std::string shots_folder)
    : sdl(std::make_unique<Sdl>()), player(std::move(script), std::move(shots_folder)) {}

std::unique_ptr<WindowHost> WindowHost::open(Script script, std::string shots_folder, std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<WindowHost> host(new WindowHost(std::move(script), std::move(shots_folder)));
  Sdl& s = *host->sdl;
  int width = initial_width, height = initial_height;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const SDL_Rect fit = letterbox(std::min(width, usable.w), std::min(height, usable.h));
    width = std::max(320, fit.w);
    height = std::max(240, fit.h);
  }
  s.window = SDL_CreateWindow("Kaloskop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE);
  if (s.window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(s.window, 320, 240);
  s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  // A plain X server without a GPU: the software renderer always works.
  if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (s.renderer == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_StartTextInput();
  host->start_ticks = SDL_GetPerformanceCounter();
  return host;
}

WindowHost::~WindowHost() {
  if (sdl->audio != 0) SDL_CloseAudioDevice(sdl->audio);
  if (sdl->texture != nullptr) SDL_DestroyTexture(sdl->texture);
  if (sdl->renderer != nullptr) SDL_DestroyRenderer(sdl->renderer);
  if (sdl->window != nullptr) SDL_DestroyWindow(sdl->window);
  SDL_Quit();
}

uint64_t WindowHost::now_us() {
  const uint64_t ticks = SDL_GetPerformanceCounter() - start_ticks;
  const uint64_t rate = SDL_GetPerformanceFrequency();
  return ticks / rate * 1'000'000 + ticks % rate * 1'000'000 / rate;
}

void WindowHost::handle_events() {
  // A program polls a thousand times a second; asking the display server
  // every few milliseconds is plenty (and far cheaper).
  const uint64_t now = now_us();
  if (events_handled_us != 0 && now - events_handled_us < event_interval_us) return;
  events_handled_us = now;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type != SDL_WINDOWEVENT) input_us = now;
    switch (e.type) {
      case SDL_QUIT: pc::exit_program(0);
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) pc::exit_program(0);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          sdl->damaged = true;
          draw();
        }
        break;
      case SDL_KEYDOWN:
        if (const std::optional<Keystroke> k = special_key(e.key.keysym)) push(*k);
        break;
      case SDL_TEXTINPUT: text_input(e.text.text); break;
      case SDL_MOUSEMOTION: pc::mouse::move(e.motion.xrel, e.motion.yrel); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (const std::optional<pc::mouse::Button> b = button_of(e.button.button)) {
          pc::mouse::set_button(*b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      default: break;
    }
  }
  // The tone has played out: stop the device so that it costs nothing.
  if (sdl->playing && now >= sdl->tone_ends_us) {
    SDL_PauseAudioDevice(sdl->audio, 1);
    SDL_ClearQueuedAudio(sdl->audio);
    sdl->playing = false;
  }
}

void WindowHost::frame_if_due() {
  const uint64_t now = now_us();
  if (now < next_frame_us) return;
  next_frame_us = pc::vga::next_frame_start_us(now);
  Sdl& s = *sdl;
  const bool blink_on = (pc::vga::frame_at_us(now) / 16) % 2 == 0;
  if (pc::vga::screen().kind == pc::vga::ScreenKind::text) {
    read_text_state(blink_on, s.text_state);
    if (s.text_state == s.last_text_state && !s.damaged) return;
    s.last_text_state.swap(s.text_state);
  } else {
    s.last_text_state.clear();
  }
  pc::vga::scanout(s.frame, blink_on);
  present(s.frame);
}

// Wait::key comes with no end (`until_us` 0): it returns once a keystroke
// is in the buffer.
void WindowHost::wait(pc::Wait kind, uint64_t until_us) {
  const uint64_t started_us = now_us();
  if (kind == pc::Wait::poll && started_us - input_us >= idle_after_us) {
    until_us = std::max(until_us, std::min(started_us + idle_poll_us, std::max(next_frame_us, started_us)));
  }
  for (;;) {
    handle_events();
    player.deliver_until(now_us());
    frame_if_due();
    if (kind == pc::Wait::key && pc::keyboard::waiting() > 0) return;
    const uint64_t now = now_us();
    if (kind != pc::Wait::key && now >= until_us) return;
    if (kind == pc::Wait::poll && input_us > started_us) return;  // news for the poll
    uint64_t wake = std::max(next_frame_us, now + 1);
    if (kind != pc::Wait::key) wake = std::min(wake, until_us);
    if (const std::optional<uint64_t> at = player.next_at(); at && !player.held()) {
      wake = std::min(wake, std::max(*at, now + 1));
    }
    const uint64_t remaining = wake - now;
    // Sleep on the event queue for whole milliseconds, the rest precisely.
    if (remaining >= 2000) {
      if (SDL_WaitEventTimeout(nullptr, int((remaining - 1000) / 1000)) == 1) events_handled_us = 0;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(remaining));
    }
  }
}

void WindowHost::pump() {
  handle_events();
  player.deliver_until(now_us());
  frame_if_due();
}

void WindowHost::draw() {
  Sdl& s = *sdl;
  if (s.texture == nullptr) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(s.renderer, &w, &h);
  const SDL_Rect target = letterbox(w, h);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &target);
  SDL_RenderPresent(s.renderer);
  s.damaged = false;
}

void WindowHost::present(const pc::Frame& frame) {
  Sdl& s = *sdl;
  if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() < size_t(frame.width) * frame.height * 3) return;
  const bool same = frame.width == s.shown_w && frame.height == s.shown_h &&
                    std::memcmp(frame.rgb.data(), s.shown.data(), s.shown.size()) == 0;
  if (same && !s.damaged) return;
  if (s.texture == nullptr || s.texture_w != frame.width || s.texture_h != frame.height) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  frame.width, frame.height);
    if (s.texture == nullptr) return;
    s.texture_w = frame.width;
    s.texture_h = frame.height;
  }
  SDL_UpdateTexture(s.texture, nullptr, frame.rgb.data(), frame.width * 3);
  s.shown.assign(frame.rgb.begin(), frame.rgb.begin() + size_t(frame.width) * frame.height * 3);
  s.shown_w = frame.width;
  s.shown_h = frame.height;
  draw();
}

void WindowHost::beep() {
  Sdl& s = *sdl;
  // Sound is optional: without an audio device the bell is silent.
  if (!s.audio_tried) {
    s.audio_tried = true;
    // A sound library that finds no device tends to say so on standard
    // error; the bell is only a bell, so it stays quiet while it looks.
    const int saved_stderr = dup(2);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (saved_stderr >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      s.audio_rate = want.freq;
    }
    if (saved_stderr >= 0 && null_fd >= 0) dup2(saved_stderr, 2);
    if (saved_stderr >= 0) close(saved_stderr);
    if (null_fd >= 0) close(null_fd);
  }
  if (s.audio == 0 || s.playing) return;
  std::vector<int16_t> tone(size_t(s.audio_rate) * tone_ms / 1000);
  const int half_period = s.audio_rate / (2 * tone_hz);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i / size_t(half_period)) % 2 ? 4000 : -4000;
  if (SDL_QueueAudio(s.audio, tone.data(), uint32_t(tone.size() * sizeof(int16_t))) != 0) return;
  SDL_PauseAudioDevice(s.audio, 0);
  s.playing = true;
  s.tone_ends_us = now_us() + (tone_ms + 150) * 1000;
}

void WindowHost::finish(int) {
  if (sdl->window != nullptr) SDL_HideWindow(sdl->window);
}

}  // namespace frontend
