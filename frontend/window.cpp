#include "frontend/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/keys.h"
#include "frontend/png.h"
#include "frontend/window_scale.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"

namespace frontend {

namespace {

constexpr int tone_hz = 800, tone_ms = 120;
// A poll that finds nothing sleeps 1 ms; after a second without any input
// it sleeps up to the next retrace start, at most 10 ms (input still wakes
// it at once), so that a program idling in a polling loop costs next to
// nothing.
constexpr uint64_t idle_after_us = 1'000'000, idle_poll_us = 10'000;

const char* const title = "Kaloskop";
const char* const captured_title = "Kaloskop - mouse captured, Ctrl+F10 releases it";

std::chrono::microseconds present_extra{0};

// What the display thread hands to the PC.
struct Input {
  enum class Kind : uint8_t { key, move, button, wheel, shot } kind;
  int a = 0, b = 0;  // character and scan; dx and dy; button and state; notches (up > 0)
};

}  // namespace

struct WindowHost::Shared {
  std::mutex m;
  std::condition_variable pc_wake;  // input came, or the window was closed
  std::vector<Input> input;
  bool quit = false;  // the window was closed: the program ends
  // The newest picture; pictures are never changed once handed over.
  std::shared_ptr<const pc::vga::Picture> slot;
  bool fresh = false;
  // A picture the display let go of, for the PC to take the next one into
  // when nobody holds it any more. The display gives up pictures only under
  // the lock, so that a count of one seen under it means the PC's alone.
  std::shared_ptr<const pc::vga::Picture> spare;
  bool beep = false;
  bool finished = false;  // the program ended: hide the window
  bool stop = false;      // the display thread ends

  // Opening, told back by the display thread.
  std::condition_variable opened;
  bool started = false, ok = false;
  std::string error;
  uint32_t wake_event = 0;  // an SDL event type that only wakes the display thread
  pc::Scale scale = pc::Scale::sharp;
  std::thread thread;

  // The PC thread's own: the last picture taken.
  std::shared_ptr<const pc::vga::Picture> taken;
  std::vector<Input> batch;

  void push(Input in) {
    {
      std::lock_guard<std::mutex> lock(m);
      input.push_back(in);
    }
    pc_wake.notify_one();
  }
  // The window was closed: the program ends at its next look for input.
  void close() {
    {
      std::lock_guard<std::mutex> lock(m);
      quit = true;
    }
    pc_wake.notify_one();
  }
  void wake_display() const {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
};

namespace {

// The largest 4:3 rectangle centred in w x h.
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

std::optional<pc::mouse::Button> button_of(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return pc::mouse::left;
    case SDL_BUTTON_RIGHT: return pc::mouse::right;
    case SDL_BUTTON_MIDDLE: return pc::mouse::middle;
    default: return std::nullopt;
  }
}

// A video driver that shows nothing counts as no display, unless the user
// named it in SDL_VIDEODRIVER (a list of names, separated by commas).
bool invisible_driver_unasked(const char* driver) {
  if (driver == nullptr) return true;
  if (strcasecmp(driver, "offscreen") != 0 && strcasecmp(driver, "dummy") != 0) return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return true;
  std::string list(asked);
  size_t from = 0;
  while (from <= list.size()) {
    size_t to = list.find(',', from);
    if (to == std::string::npos) to = list.size();
    if (strcasecmp(list.substr(from, to - from).c_str(), driver) == 0) return false;
    from = to + 1;
  }
  return true;
}

// True when `renderer` is OpenGL carried out by the processor (Mesa's
// llvmpipe or softpipe, as on a virtual X server), unless the user chose the
// renderer with SDL_RENDER_DRIVER.
bool software_opengl(SDL_Renderer* renderer) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* name = get_string(0x1F01);  // GL_RENDERER
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
         text.find("Software") != std::string::npos;
}

// True when `renderer` is SDL's own software renderer and the user did not
// ask for it: the display then draws into the window's surface itself.
bool software_renderer(SDL_Renderer* renderer) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return false;
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

// The display thread: the window, its events, its pictures and the bell.
class Display {
 public:
  explicit Display(WindowHost::Shared& shared) : s(shared) {}
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display();

  bool open(std::string& error);
  void run();

 private:
  void handle(const SDL_Event& e);
  void key_down(const SDL_KeyboardEvent& e);
  void text_input(const char* utf8);
  void capture(bool on);
  void toggle_fullscreen();
  void fullscreen_by_hand_if_needed();
  void show_newest();
  void draw();
  void draw_by_hand();
  void bell();
  void quiet_when_done();

  WindowHost::Shared& s;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;   // the picture, one texel a pixel
  SDL_Texture* enlarged = nullptr;  // the picture at whole multiples (sharp)
  int texture_w = 0, texture_h = 0, enlarged_w = 0, enlarged_h = 0;
  bool targets = false;                             // the renderer draws into textures
  std::shared_ptr<const pc::vga::Picture> picture;  // the one shown
  pc::Frame frame;
  // Without a GPU: no renderer; the picture is scaled straight from its
  // colour indices into the window's surface, in one pass.
  Scaler scaler;
  uint32_t lut[256] = {};
  std::vector<uint32_t> text_pixels;  // a text screen in the surface's format
  bool prepared = false;              // lut or text_pixels is for the picture
  uint32_t prepared_format = 0;       // in this pixel format
  SDL_Surface* staging = nullptr;     // for a surface not of 32-bit pixels
  SDL_Rect bars_for{};                // the picture's place when the bars were drawn
  SDL_Surface* bars_on = nullptr;     // and the surface
  int bars_w = 0, bars_h = 0;
  // The graphics picture the surface shows, as scaled by the current plan:
  // the rows of the next one that equal it are not scaled again.
  std::shared_ptr<const pc::vga::Picture> drawn;  // replaced under the lock only
  bool drawn_valid = false;
  bool captured = false;
  uint32_t swallowed = 0;  // buttons whose release belongs to a capturing click
  bool hidden = false;
  bool full = false, full_by_hand = false;
  SDL_Rect windowed{};         // where the window was before full screen
  uint32_t check_full_at = 0;  // when to see whether full screen came (0: not to)

  bool audio_tried = false;
  SDL_AudioDeviceID audio = 0;
  int audio_rate = 0;
  uint32_t tone_ends_ms = 0;
  bool playing = false;
};

#if defined(__SANITIZE_ADDRESS__)
#define KALOSKOP_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALOSKOP_LEAK_CHECK 1
#endif
#endif

// In a build with the leak checker: the libraries SDL loaded for the display
// (the GL driver among them) stay loaded to the end of the process, so that
// what they keep at exit is reported under their own names and the project's
// suppression file can tell it from a leak of ours.
void keep_libraries_loaded() {
#ifdef KALOSKOP_LEAK_CHECK
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

Display::~Display() {
  if (audio != 0) SDL_CloseAudioDevice(audio);
  if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (staging != nullptr) SDL_FreeSurface(staging);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  keep_libraries_loaded();
  SDL_Quit();
}

bool Display::open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The software renderer's frames go straight to the window, not through
  // yet another renderer of the window's surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (invisible_driver_unasked(driver)) {
    error = std::string("SDL offers only its \"") + (driver ? driver : "?") +
            "\" video driver, which shows nothing";
    return false;
  }
  s.wake_event = SDL_RegisterEvents(1);
  // The largest whole multiple of 640x480 that fits in nine tenths of the
  // usable desktop; a desktop smaller than that gets the 4:3 box that fits.
  int width = 640, height = 480;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const int w = usable.w * 9 / 10, h = usable.h * 9 / 10;
    const int k = std::min(w / 640, h / 480);
    if (k >= 1) {
      width = 640 * k;
      height = 480 * k;
    } else {
      const SDL_Rect fit = letterbox(w, h);
      width = std::max(320, fit.w);
      height = std::max(240, fit.h);
    }
  }
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  renderer = SDL_CreateRenderer(window, -1, 0);
  // OpenGL drawn by the processor costs many times what SDL's own software
  // renderer does for the same picture: then, as without a GPU at all, the
  // software renderer. That in turn does on the processor what the display
  // does cheaper by hand, from the colour indices in one pass.
  if (renderer != nullptr && (software_opengl(renderer) || software_renderer(renderer))) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (renderer == nullptr) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window);
      SDL_StartTextInput();
      return true;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  targets =
      SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  return true;
}

void Display::run() {
  for (;;) {
    SDL_Event e;
    // Events and pictures wake the thread; the timeout only ends the tone.
    if (SDL_WaitEventTimeout(&e, playing || check_full_at != 0 ? 20 : 500) == 1) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    bool beep = false, finished = false;
    {
      std::lock_guard<std::mutex> lock(s.m);
      if (s.stop) return;
      beep = std::exchange(s.beep, false);
      finished = s.finished;
    }
    if (finished && !hidden) {
      capture(false);
      SDL_HideWindow(window);
      hidden = true;
    }
    fullscreen_by_hand_if_needed();
    if (!hidden) show_newest();
    if (beep) bell();
    quiet_when_done();
  }
}

void Display::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: s.close(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: s.close(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: capture(false); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: draw(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text_input(e.text.text); break;
    case SDL_MOUSEMOTION:
      if (e.motion.xrel != 0 || e.motion.yrel != 0)
        s.push({Input::Kind::move, e.motion.xrel, e.motion.yrel});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::optional<pc::mouse::Button> b = button_of(e.button.button);
      if (!b) break;
      const uint32_t bit = 1u << e.button.button;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // A click into the window captures the mouse; the program never sees it.
      if (down && !captured) {
        capture(true);
        swallowed |= bit;
        break;
      }
      if (!down && (swallowed & bit)) {
        swallowed &= ~bit;
        break;
      }
      s.push({Input::Kind::button, int(*b), down ? 1 : 0});
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches != 0) s.push({Input::Kind::wheel, notches, 0});
      break;
    }
    default: break;  // the wake event only wakes
  }
}

void Display::key_down(const SDL_KeyboardEvent& e) {
  const SDL_Keysym& k = e.keysym;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0, alt = (k.mod & KMOD_ALT) != 0;
  // The window's own keys.
  if (alt && !ctrl && (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER)) {
    if (!e.repeat) toggle_fullscreen();
    return;
  }
  if (ctrl && !alt && k.scancode == SDL_SCANCODE_F10) {
    capture(false);
    return;
  }
  if (ctrl && !alt && k.scancode == SDL_SCANCODE_F5) {
    if (!e.repeat) s.push({Input::Kind::shot});
    return;
  }
  if (const std::optional<Keystroke> key = special_key(k))
    s.push({Input::Kind::key, key->character, key->scan});
}

void Display::text_input(const char* utf8) {
  if (text_is_combination()) return;
  std::vector<char32_t> chars;
  if (!decode_utf8(utf8, chars)) return;
  for (char32_t c : chars) {
    const std::optional<uint8_t> code = unicode_to_cp437(c);
    if (code && *code >= 32) {
      const Keystroke key = char_key(*code);
      s.push({Input::Kind::key, key.character, key.scan});
    }
  }
}

// Captured, the pointer is hidden and motion comes relative, so turning
// never stops at the window's edge; the title says how to let go.
void Display::capture(bool on) {
  if (on == captured) return;
  if (on && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return;
  if (!on) SDL_SetRelativeMouseMode(SDL_FALSE);
  captured = on;
  SDL_SetWindowTitle(window, on ? captured_title : title);
}

// Desktop full screen, asked of the window manager. Where none does it
// (no window manager at all, as on a bare X server) the window is made
// borderless and as large as the desktop by hand.
void Display::toggle_fullscreen() {
  if (!full) {
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    full = true;
    check_full_at = SDL_GetTicks() + 300;
  } else {
    SDL_SetWindowFullscreen(window, 0);
    if (full_by_hand) {
      SDL_SetWindowBordered(window, SDL_TRUE);
      SDL_SetWindowSize(window, windowed.w, windowed.h);
      SDL_SetWindowPosition(window, windowed.x, windowed.y);
      full_by_hand = false;
    }
    full = false;
    check_full_at = 0;
  }
  draw();
}

void Display::fullscreen_by_hand_if_needed() {
  if (!full || full_by_hand || check_full_at == 0 ||
      !SDL_TICKS_PASSED(SDL_GetTicks(), check_full_at))
    return;
  check_full_at = 0;
  SDL_Rect desktop;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &desktop) != 0) return;
  // SDL reports the size it asked for; the X server knows the real one.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes real{};
  if (XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &real) == 0) return;
  if (real.width == desktop.w && real.height == desktop.h) return;
  SDL_SetWindowFullscreen(window, 0);
  SDL_SetWindowBordered(window, SDL_FALSE);
  SDL_SetWindowPosition(window, desktop.x, desktop.y);
  SDL_SetWindowSize(window, desktop.w, desktop.h);
  full_by_hand = true;
  draw();
}

void Display::show_newest() {
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.fresh) return;
    s.spare = std::exchange(picture, s.slot);
    s.fresh = false;
  }
  if (renderer == nullptr) {
    prepared = false;
    draw();
    return;
  }
  const bool graphics = picture->kind == pc::vga::ScreenKind::graphics &&
                        picture->bytes.size() == size_t(picture->width) * picture->height;
  if (!graphics) {
    pc::vga::render(*picture, frame);
  } else {
    frame.width = picture->width;
    frame.height = picture->height;
  }
  if (frame.width <= 0 || frame.height <= 0) return;
  if (texture == nullptr || texture_w != frame.width || texture_h != frame.height) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // The renderer's own pixel format: nothing to convert on the way in.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                frame.width, frame.height);
    if (texture == nullptr) return;
    texture_w = frame.width;
    texture_h = frame.height;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  if (graphics) {
    // A colour index a pixel, straight through the colour table.
    uint32_t argb[256];
    for (int i = 0; i < 256; ++i) {
      const uint8_t* c = &picture->rgb[size_t(i) * 3];
      argb[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = &picture->bytes[size_t(y) * frame.width];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
      for (int x = 0; x < frame.width; ++x) out[x] = argb[src[x]];
    }
  } else {
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = &frame.rgb[size_t(y) * frame.width * 3];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
      for (int x = 0; x < frame.width; ++x, src += 3) {
        out[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
      }
    }
  }
  SDL_UnlockTexture(texture);
  draw();
}

// sharp: whole multiples of each pixel first (no blur inside a pixel),
// then a smooth scale for the last fraction into the 4:3 box; integer:
// whole multiples only, square pixels, centred; nearest: straight into
// the box.
void Display::draw() {
  if (hidden) return;
  if (renderer == nullptr) {
    draw_by_hand();
    return;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture != nullptr && w > 0 && h > 0) {
    const SDL_Rect box = letterbox(w, h);
    pc::Scale scale = s.scale;
    const int k = std::min(w / texture_w, h / texture_h);
    if (scale == pc::Scale::integer && k < 1) scale = pc::Scale::sharp;  // smaller than the picture
    const int kx = std::max(1, box.w / texture_w), ky = std::max(1, box.h / texture_h);
    const bool whole = kx * texture_w == box.w && ky * texture_h == box.h;
    SDL_SetTextureScaleMode(texture, scale == pc::Scale::sharp && !whole && kx == 1 && ky == 1
                                         ? SDL_ScaleModeLinear
                                         : SDL_ScaleModeNearest);
    if (scale == pc::Scale::integer) {
      const SDL_Rect r{(w - texture_w * k) / 2, (h - texture_h * k) / 2, texture_w * k,
                       texture_h * k};
      SDL_RenderCopy(renderer, texture, nullptr, &r);
    } else if (scale == pc::Scale::nearest || !targets) {
      SDL_RenderCopy(renderer, texture, nullptr, &box);
    } else {
      // Less than twice the size either way: the smooth scale alone.
      if (whole || (kx == 1 && ky == 1)) {
        SDL_RenderCopy(renderer, texture, nullptr, &box);
      } else {
        if (enlarged == nullptr || enlarged_w != kx * texture_w || enlarged_h != ky * texture_h) {
          if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
          enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       kx * texture_w, ky * texture_h);
          enlarged_w = kx * texture_w;
          enlarged_h = ky * texture_h;
          if (enlarged != nullptr) SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
        }
        if (enlarged != nullptr && SDL_SetRenderTarget(renderer, enlarged) == 0) {
          SDL_RenderCopy(renderer, texture, nullptr, nullptr);
          SDL_SetRenderTarget(renderer, nullptr);
          SDL_RenderCopy(renderer, enlarged, nullptr, &box);
        } else {
          SDL_RenderCopy(renderer, texture, nullptr, &box);
        }
      }
    }
  }
  SDL_RenderPresent(renderer);
  if (present_extra.count() > 0) std::this_thread::sleep_for(present_extra);
}

// The same choices as draw() makes, scaled by hand into the window's surface
// (or a 32-bit copy of it). The black bars around the picture are drawn
// only when its place or the surface changed.
void Display::draw_by_hand() {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const int w = surface->w, h = surface->h;
  const SDL_PixelFormat* f = surface->format;
  const bool direct = f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
  if (!direct && (staging == nullptr || staging->w != w || staging->h != h)) {
    if (staging != nullptr) SDL_FreeSurface(staging);
    staging = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging == nullptr) return;
    bars_on = nullptr;
  }
  SDL_Surface* into = direct ? surface : staging;
  const bool graphics = picture != nullptr && picture->kind == pc::vga::ScreenKind::graphics &&
                        picture->bytes.size() == size_t(picture->width) * picture->height;
  if (picture != nullptr && (!prepared || prepared_format != into->format->format)) {
    const SDL_PixelFormat* pf = into->format;
    auto pixel = [pf](const uint8_t* c) {
      return uint32_t(c[0]) << pf->Rshift | uint32_t(c[1]) << pf->Gshift |
             uint32_t(c[2]) << pf->Bshift | pf->Amask;
    };
    if (graphics) {
      for (int i = 0; i < 256; ++i) lut[i] = pixel(&picture->rgb[size_t(i) * 3]);
    } else {
      pc::vga::render(*picture, frame);
      text_pixels.resize(size_t(frame.width) * frame.height);
      for (size_t i = 0; i < text_pixels.size(); ++i) text_pixels[i] = pixel(&frame.rgb[i * 3]);
    }
    prepared = true;
    prepared_format = pf->format;
  }
  const int pw = picture == nullptr ? 0 : graphics ? picture->width : frame.width;
  const int ph = picture == nullptr ? 0 : graphics ? picture->height : frame.height;
  SDL_Rect place = letterbox(w, h);
  bool smooth = false;
  if (pw > 0 && ph > 0) {
    const int k = std::min(w / pw, h / ph);
    if (s.scale == pc::Scale::integer && k >= 1) {
      place = {(w - pw * k) / 2, (h - ph * k) / 2, pw * k, ph * k};
    } else {
      smooth = s.scale != pc::Scale::nearest;  // integer smaller than the picture: sharp
    }
  } else {
    place = {0, 0, 0, 0};
  }
  if (bars_on != into || bars_w != w || bars_h != h || !SDL_RectEquals(&bars_for, &place)) {
    const uint32_t black = SDL_MapRGB(into->format, 0, 0, 0);
    const SDL_Rect bars[4] = {{0, 0, w, place.y},
                              {0, place.y + place.h, w, h - place.y - place.h},
                              {0, place.y, place.x, place.h},
                              {place.x + place.w, place.y, w - place.x - place.w, place.h}};
    SDL_FillRects(into, bars, 4, black);
    drawn_valid = false;
    if (place.w == 0) SDL_FillRect(into, nullptr, black);
    bars_on = into;
    bars_w = w;
    bars_h = h;
    bars_for = place;
  }
  if (place.w > 0 && place.h > 0) {
    if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) return;
    if (scaler.width() != pw || scaler.height() != ph || scaler.target_width() != place.w ||
        scaler.target_height() != place.h || scaler.smooth() != smooth) {
      scaler.plan(pw, ph, place.w, place.h, smooth);
      drawn_valid = false;
    }
    uint8_t* at =
        static_cast<uint8_t*>(into->pixels) + size_t(place.y) * into->pitch + size_t(place.x) * 4;
    if (graphics) {
      const bool same_place = drawn_valid && drawn != nullptr && drawn->kind == picture->kind &&
                              drawn->width == pw && drawn->height == ph &&
                              drawn->bytes.size() == picture->bytes.size() &&
                              drawn->rgb == picture->rgb;
      scaler.scale(picture->bytes.data(), lut, at, into->pitch,
                   same_place ? drawn->bytes.data() : nullptr);
      if (drawn != picture) {
        std::lock_guard<std::mutex> lock(s.m);
        s.spare = std::exchange(drawn, picture);
      }
      drawn_valid = true;
    } else {
      scaler.scale(text_pixels.data(), at, into->pitch);
      drawn_valid = false;
    }
    if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
  }
  if (!direct) SDL_BlitSurface(staging, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window);
  if (present_extra.count() > 0) std::this_thread::sleep_for(present_extra);
}

void Display::bell() {
  // Sound is optional: without an audio device the bell is silent.
  if (!audio_tried) {
    audio_tried = true;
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
      audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      audio_rate = want.freq;
    }
    if (saved_stderr >= 0 && null_fd >= 0) dup2(saved_stderr, 2);
    if (saved_stderr >= 0) close(saved_stderr);
    if (null_fd >= 0) close(null_fd);
  }
  if (audio == 0 || playing) return;
  std::vector<int16_t> tone(size_t(audio_rate) * tone_ms / 1000);
  const int half_period = audio_rate / (2 * tone_hz);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i / size_t(half_period)) % 2 ? 4000 : -4000;
  if (SDL_QueueAudio(audio, tone.data(), uint32_t(tone.size() * sizeof(int16_t))) != 0) return;
  SDL_PauseAudioDevice(audio, 0);
  playing = true;
  tone_ends_ms = SDL_GetTicks() + tone_ms + 150;
}

// The tone has played out: stop the device so that it costs nothing.
void Display::quiet_when_done() {
  if (!playing || !SDL_TICKS_PASSED(SDL_GetTicks(), tone_ends_ms)) return;
  SDL_PauseAudioDevice(audio, 1);
  SDL_ClearQueuedAudio(audio);
  playing = false;
}

void display_thread(WindowHost::Shared& s) {
  Display display(s);
  std::string error;
  const bool ok = display.open(error);
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.started = true;
    s.ok = ok;
    s.error = error;
  }
  s.opened.notify_all();
  if (ok) display.run();
}

}  // namespace

void WindowHost::slow_presents_for_tests(std::chrono::microseconds extra) { present_extra = extra; }

WindowHost::WindowHost(Script script, std::string folder)
    : shared(std::make_unique<Shared>()),
      player(std::move(script), folder),
      shots_folder(std::move(folder)) {}

std::unique_ptr<WindowHost> WindowHost::open(Script script, std::string shots_folder,
                                             pc::Scale scale, std::string& error) {
  std::unique_ptr<WindowHost> host(new WindowHost(std::move(script), std::move(shots_folder)));
  Shared& s = *host->shared;
  s.scale = scale;
  s.thread = std::thread(display_thread, std::ref(s));
  std::unique_lock<std::mutex> lock(s.m);
  s.opened.wait(lock, [&] { return s.started; });
  if (!s.ok) {
    error = s.error;
    lock.unlock();
    s.thread.join();
    return nullptr;
  }
  host->start = std::chrono::steady_clock::now();
  return host;
}

WindowHost::~WindowHost() {
  if (!shared->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    shared->stop = true;
  }
  shared->wake_display();
  shared->thread.join();
}

uint64_t WindowHost::now_us() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count());
}

bool WindowHost::deliver_input() {
  Shared& s = *shared;
  bool quit = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    quit = s.quit;
    s.batch.swap(s.input);
  }
  if (quit) pc::exit_program(0);
  if (s.batch.empty()) return false;
  for (const Input& in : s.batch) {
    switch (in.kind) {
      case Input::Kind::key: pc::keyboard::push(uint8_t(in.a), uint8_t(in.b)); break;
      case Input::Kind::move: pc::mouse::move(in.a, in.b); break;
      case Input::Kind::button: pc::mouse::set_button(pc::mouse::Button(in.a), in.b != 0); break;
      case Input::Kind::wheel: {
        // The wheel zooms: a keystroke a notch, in graphics modes only.
        if (pc::vga::screen().kind != pc::vga::ScreenKind::graphics) break;
        const Keystroke key = char_key(in.a > 0 ? '+' : '-');
        for (int n = std::min(std::abs(in.a), 5); n > 0; --n)
          pc::keyboard::push(key.character, key.scan);
        break;
      }
      case Input::Kind::shot: screenshot(); break;
    }
  }
  s.batch.clear();
  input_us = now_us();
  return true;
}

// Ctrl+F5: the shot picture under the next free name kaloskop-NNNN.png.
// The name is claimed by creating the file exclusively, so no file is ever
// overwritten, not even one made meanwhile by someone else.
void WindowHost::screenshot() {
  static int next_number = 1;
  for (; next_number <= 9999; ++next_number) {
    char name[32];
    std::snprintf(name, sizeof name, "/kaloskop-%04d.png", next_number);
    const std::string path = shots_folder + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      std::fprintf(stderr, "kaloskop: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return;
    }
    close(fd);
    ++next_number;
    pc::Frame shot;
    pc::vga::scanout(shot, true);  // the cursor shown, as in a script's shot
    std::string why;
    if (write_png(path, shot, why)) {
      std::fprintf(stderr, "kaloskop: screenshot %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "kaloskop: cannot write %s: %s\n", path.c_str(), why.c_str());
    }
    return;
  }
  std::fprintf(stderr, "kaloskop: no free screenshot name left in %s\n", shots_folder.c_str());
}

// Sleeps on the real clock until `until_us`, a keystroke for Wait::key, or
// any input for a poll; input wakes it at once.
void WindowHost::wait(pc::Wait kind, uint64_t until_us) {
  const uint64_t started_us = now_us();
  if (kind == pc::Wait::poll && started_us - input_us >= idle_after_us) {
    until_us = std::max(
        until_us, std::min(started_us + idle_poll_us, pc::vga::next_frame_start_us(started_us)));
  }
  bool came = false;
  for (;;) {
    came |= deliver_input();
    player.deliver_until(now_us());
    if (kind == pc::Wait::key && pc::keyboard::waiting() > 0) return;
    const uint64_t now = now_us();
    if (now >= until_us) return;
    if (kind == pc::Wait::poll && came) return;  // news for the poll
    uint64_t wake = until_us;
    if (const std::optional<uint64_t> at = player.next_at(); at && !player.held()) {
      wake = std::min(wake, std::max(*at, now + 1));
    }
    std::unique_lock<std::mutex> lock(shared->m);
    if (!shared->input.empty() || shared->quit) continue;
    shared->pc_wake.wait_until(lock, start + std::chrono::microseconds(wake));
  }
}

void WindowHost::pump() {
  deliver_input();
  player.deliver_until(now_us());
}

// The picture of the new frame goes to the display thread, unless it is
// the same as the last one: an unchanged screen is not scanned out again.
void WindowHost::new_frame(uint64_t frame) {
  Shared& s = *shared;
  const bool blink_on = pc::vga::blink_on(frame);
  if (s.taken && pc::vga::picture_is(*s.taken, blink_on)) return;
  std::shared_ptr<pc::vga::Picture> picture;
  {
    // The spare's bytes and table are overwritten whole; its vector keeps
    // its size, so nothing is allocated or cleared first.
    std::lock_guard<std::mutex> lock(s.m);
    if (s.spare != nullptr && s.spare.use_count() == 1 && s.spare != s.taken)
      picture = std::const_pointer_cast<pc::vga::Picture>(s.spare);
    s.spare = nullptr;
  }
  if (picture == nullptr) picture = std::make_shared<pc::vga::Picture>();
  pc::vga::take_picture(*picture, blink_on);
  s.taken = std::move(picture);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.slot = s.taken;
    wake = !s.fresh;
    s.fresh = true;
  }
  if (wake) s.wake_display();
}

void WindowHost::beep() {
  {
    std::lock_guard<std::mutex> lock(shared->m);
    shared->beep = true;
  }
  shared->wake_display();
}

void WindowHost::finish(int) {
  {
    std::lock_guard<std::mutex> lock(shared->m);
    shared->finished = true;
  }
  shared->wake_display();
}

}  // namespace frontend
