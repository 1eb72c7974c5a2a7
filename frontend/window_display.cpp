// The window's display thread: the window, its events, its pictures and
// the bell, everything of SDL.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/keymap.h"
#include "frontend/pace.h"
#include "frontend/placement.h"
#include "frontend/quiet_stderr.h"
#include "frontend/recording.h"
#include "frontend/window_bell.h"
#include "frontend/window_keys.h"
#include "frontend/window_present.h"
#include "frontend/window_shared.h"
#include "pc/vga/retrace.h"

namespace frontend {

void WindowShared::wake_display() {
  // Under the lock, as the display thread closes the counter under it.
  std::lock_guard<std::mutex> lock(m);
  if (wake_fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
    return;
  }
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
}

namespace {

const char* const title = "Kaloskop";
const char* const captured_note = " - mouse captured, Ctrl+F10 releases it";
const char* const recording_note = " - recording ";
constexpr uint32_t notice_ms = 3000;  // how long a notice stays in the title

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

// The one window's shared state, for the handler of a lost X server.
WindowShared* lost_display_shared = nullptr;

// The X server went away (shut down, or its connection broken). Xlib ends
// the process once this returns, with its own words on standard error; so
// it never returns. The program is ended in order, as when the window is
// closed, and the process ends once it has.
int display_lost(::Display* display) {
  std::fprintf(stderr, "kaloskop: the display %s went away; the program ends\n",
               DisplayString(display));
  WindowShared& s = *lost_display_shared;
  s.close();
  std::unique_lock<std::mutex> lock(s.m);
  // A program that does not look for input within a few seconds is ended
  // as it stands.
  const bool stopped = s.stopped.wait_for(lock, std::chrono::seconds(5), [&] { return s.stop; });
  const int status = stopped ? s.finished_status : 1;
  lock.unlock();
  std::fflush(nullptr);
  _exit(status);
}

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

class WindowDisplay {
 public:
  explicit WindowDisplay(WindowShared& shared) : s(shared) {}
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;
  ~WindowDisplay();

  bool open(std::string& error);
  void run();

 private:
  void handle(const SDL_Event& e);
  void key_down(const SDL_KeyboardEvent& e);
  void own_key(HostKey key);
  void text_input(const char* utf8);
  void capture(bool on);
  void show_title();  // the title for the state of the mouse and of a recording
  void toggle_recording();
  void toggle_fullscreen();
  void fullscreen_by_hand_if_needed();
  void show_newest();
  void redraw();

  WindowShared& s;
  SDL_Window* window = nullptr;
  std::unique_ptr<Presenter> presenter;
  WindowBell bell;
  std::optional<PaceReport> pace;  // with KALOSKOP_STATS
  bool captured = false;
  uint32_t held = 0;  // buttons the program saw pressed and not yet released
  bool hidden = false;
  bool full = false, full_by_hand = false;
  SDL_Rect windowed{};                       // where the window was before full screen
  uint32_t check_full_at = 0;                // when to see whether full screen came (0: not to)
  uint32_t notice_until = 0;                 // when the title's notice ends (0: none shown)
  int x_fd = -1;                             // the X connection, when the window is on one
  std::unique_ptr<ScreenRecorder> recorder;  // the film under way
  // The picture on screen, from which PC frame and since when: a film
  // starts with it, since a still screen hands over no new one.
  std::shared_ptr<const pc::vga::Picture> on_screen;
  uint64_t on_screen_frame = 0;
  uint64_t on_screen_number = 0;            // as the PC numbered it
  std::vector<pc::vga::RowChange> changes;  // the newest picture's from the one before
  std::chrono::steady_clock::time_point on_screen_since;
  std::vector<std::unique_ptr<ScreenRecorder>> finishing;  // stopped, still being written
};

WindowDisplay::~WindowDisplay() {
  // A film under way ends with the window, and is written whole.
  if (recorder != nullptr) recorder->stop();
  recorder.reset();
  finishing.clear();
  if (s.wake_fd >= 0) {
    std::lock_guard<std::mutex> lock(s.m);
    close(s.wake_fd);
    s.wake_fd = -1;
  }
  presenter.reset();
  if (window != nullptr) SDL_DestroyWindow(window);
  keep_libraries_loaded();
}

bool WindowDisplay::open(std::string& error) {
  // A write to an X server that has gone away must fail with EPIPE, so
  // that the lost display's handler below ends the program in order,
  // instead of the signal ending the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The software renderer's frames go straight to the window, not through
  // yet another renderer of the window's surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  {
    // The display libraries SDL tries in turn say on standard error why each
    // found nothing (Wayland's "XDG_RUNTIME_DIR is invalid or not set");
    // without a display our own line says so once.
    const QuietStderr quiet;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return false;
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (invisible_driver_unasked(driver)) {
    error = std::string("SDL offers only its \"") + (driver ? driver : "?") +
            "\" video driver, which shows nothing";
    return false;
  }
  if (strcasecmp(driver, "x11") == 0) {
    lost_display_shared = &s;
    XSetIOErrorHandler(display_lost);
  }
  s.wake_event = SDL_RegisterEvents(1);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
  const Rect size = first_window_size(usable.w, usable.h);
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  presenter = make_presenter(window, s.scale, error);
  if (presenter == nullptr) return false;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    x_fd = ConnectionNumber(wm.info.x11.display);
    s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  SDL_StartTextInput();
  if (s.stats) pace.emplace();
  return true;
}

void WindowDisplay::run() {
  for (;;) {
    SDL_Event e;
    // Events and pictures wake the thread; the timeout only ends the tone
    // and the title's notice, and looks whether full screen came.
    int timeout_ms = bell.playing() || check_full_at != 0 || notice_until != 0 ? 20 : 500;
    if (pace) timeout_ms = std::min(timeout_ms, pace->due_in_ms());
    if (s.wake_fd >= 0) {
      // Everything the X connection brought is handled first, so that a
      // wait on it wakes only for more; after the wait, only when more
      // came (a picture alone wakes it at every retrace).
      while (SDL_PollEvent(&e)) handle(e);
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {s.wake_fd, POLLIN, 0}};
      const int ready = poll(fds, 2, timeout_ms);
      if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(s.wake_fd, &count, sizeof count);
      }
      const bool only_woken = ready == 1 && (fds[1].revents & POLLIN) != 0;
      if (!only_woken)
        while (SDL_PollEvent(&e)) handle(e);
    } else if (SDL_WaitEventTimeout(&e, timeout_ms) == 1) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    bool beep = false, finished = false;
    std::string notice;
    {
      std::lock_guard<std::mutex> lock(s.m);
      if (s.stop) return;
      beep = std::exchange(s.beep, false);
      finished = s.finished;
      notice.swap(s.notice);
    }
    if (!notice.empty()) {
      SDL_SetWindowTitle(window, (std::string(title) + " - " + notice).c_str());
      notice_until = SDL_GetTicks() + notice_ms;
      if (notice_until == 0) notice_until = 1;
    } else if (notice_until != 0 && SDL_TICKS_PASSED(SDL_GetTicks(), notice_until)) {
      notice_until = 0;
      show_title();
    }
    if (finished && !hidden) {
      capture(false);
      SDL_HideWindow(window);
      hidden = true;
    }
    fullscreen_by_hand_if_needed();
    std::erase_if(finishing, [](const auto& film) { return film->done(); });
    if (!hidden) show_newest();
    if (beep) bell.ring();
    bell.quiet_when_done();
    if (pace) pace->report_if_due(s.frames_drawn.load(), s.pictures_shown.load());
  }
}

void WindowDisplay::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: s.close(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: s.close(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: capture(false); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: redraw(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text_input(e.text.text); break;
    // The mouse is the program's only while captured, as in DOS emulators:
    // a pointer passing over the window moves nothing.
    case SDL_MOUSEMOTION:
      if (captured && (e.motion.xrel != 0 || e.motion.yrel != 0))
        s.push(Input::motion(e.motion.xrel, e.motion.yrel));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::optional<pc::mouse::Button> b = button_of(e.button.button);
      if (!b) break;
      const uint32_t bit = 1u << e.button.button;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // A click into the window captures the mouse; the program never
        // sees it.
        if (!captured) {
          capture(true);
          break;
        }
        held |= bit;
        s.push(Input::press(*b, true));
      } else if (held & bit) {
        // The program saw the press, so it sees the release, captured or not.
        held &= ~bit;
        s.push(Input::press(*b, false));
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches != 0) s.push(Input::wheel_turn(notches));
      break;
    }
    default: break;  // the wake event only wakes
  }
}

void WindowDisplay::key_down(const SDL_KeyboardEvent& e) {
  const Key key = key_of(e.keysym);
  const Modifiers mods = modifiers_of(e.keysym.mod);
  if (const std::optional<OwnKey> own = frontend::own_key(key, mods, e.repeat != 0)) {
    if (own->act) own_key(own->does);
    return;
  }
  if (const std::optional<Keystroke> stroke = keystroke_of(key, mods))
    s.push(Input::keystroke(*stroke));
}

// The window's own keys.
void WindowDisplay::own_key(HostKey key) {
  switch (key) {
    case HostKey::fullscreen: toggle_fullscreen(); break;
    case HostKey::release_mouse: capture(false); break;
    case HostKey::screenshot: s.push(Input::screenshot()); break;
    case HostKey::record: toggle_recording(); break;
  }
}

// Ctrl+F6: a film of what the window shows starts, or the one under way
// ends and is written while the window goes on.
void WindowDisplay::toggle_recording() {
  if (recorder != nullptr) {
    recorder->stop();
    finishing.push_back(std::move(recorder));
  } else if (!recorder_maker()) {
    std::fprintf(stderr, "kaloskop: this build records no films\n");
  } else {
    std::unique_ptr<ScreenRecorder> made = recorder_maker()();
    std::string said;
    if (made->start(s.shots_folder, said)) {
      std::fprintf(stderr, "kaloskop: recording %s\n", said.c_str());
      recorder = std::move(made);
      if (on_screen != nullptr) {
        // The PC's frames since that picture came, on the real clock the
        // window runs by.
        const double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - on_screen_since)
                .count();
        recorder->picture(on_screen,
                          on_screen_frame + uint64_t(since * pc::vga::frames_per_second));
      }
    } else {
      std::fprintf(stderr, "kaloskop: %s\n", said.c_str());
    }
  }
  if (notice_until == 0) show_title();
}

void WindowDisplay::text_input(const char* utf8) {
  if (text_is_combination(modifiers_of(uint16_t(SDL_GetModState())))) return;
  std::vector<Keystroke> strokes;
  text_keystrokes(utf8, strokes);
  for (const Keystroke& k : strokes) s.push(Input::keystroke(k));
}

// Captured, the pointer is hidden and motion comes relative, so turning
// never stops at the window's edge; the title says how to let go.
void WindowDisplay::capture(bool on) {
  if (on == captured) return;
  if (on && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return;
  if (!on) SDL_SetRelativeMouseMode(SDL_FALSE);
  captured = on;
  if (notice_until == 0) show_title();
}

void WindowDisplay::show_title() {
  std::string text = title;
  if (recorder != nullptr) text += recording_note + recorder->name() + ", Ctrl+F6 stops";
  if (captured) text += captured_note;
  SDL_SetWindowTitle(window, text.c_str());
}

// Desktop full screen, asked of the window manager. Where none does it
// (no window manager at all, as on a bare X server) the window is made
// borderless and as large as the desktop by hand.
void WindowDisplay::toggle_fullscreen() {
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
  redraw();
}

void WindowDisplay::fullscreen_by_hand_if_needed() {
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
  redraw();
}

void WindowDisplay::redraw() {
  if (!hidden) presenter->redraw();
}

// The newest picture the PC handed over goes on screen, and to the
// observer.
void WindowDisplay::show_newest() {
  std::shared_ptr<const pc::vga::Picture> picture;
  uint64_t frame = 0;
  bool follows = false;  // the picture's changes are from the one on screen
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.fresh) return;
    picture = s.slot;
    frame = s.slot_frame;
    s.fresh = false;
    follows = s.slot_changes_known && on_screen != nullptr && s.slot_number == on_screen_number + 1;
    if (follows) changes.swap(s.slot_changes);
    on_screen_number = s.slot_number;
  }
  s.let_go(presenter->show(picture, follows ? &changes : nullptr));
  s.pictures_shown.fetch_add(1, std::memory_order_relaxed);
  if (s.observer) s.observer(picture, frame);
  if (recorder != nullptr) recorder->picture(picture, frame);
  on_screen = std::move(picture);
  on_screen_frame = frame;
  on_screen_since = std::chrono::steady_clock::now();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
constexpr bool leak_checked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool leak_checked = true;
#else
constexpr bool leak_checked = false;
#endif
#else
constexpr bool leak_checked = false;
#endif

void display_thread(WindowShared& s) {
  // Named, so that tools that show threads (top -H, /proc) tell it from the
  // program's own.
  pthread_setname_np(pthread_self(), "kaloskop-window");
  {
    WindowDisplay display(s);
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
  // Once the bell has rung, SDL's sound layer keeps a thread that looks for
  // new sound devices, waking every 100 ms and listing the devices once a
  // second; its teardown waits for that thread, so the program would end
  // up to a listing later. The bell's device is closed by now, and the
  // thread ends with the process. (Under a leak checker, which would count
  // what the full teardown frees, the end waits.)
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0 && !leak_checked) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return;
  }
  SDL_Quit();
}

}  // namespace frontend
