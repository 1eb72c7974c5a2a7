#include "frontend/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "frontend/keys.h"
#include "frontend/wheel.h"
#include "frontend/window_present.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"

namespace frontend {

void WindowHost::slow_presents_for_tests(std::chrono::microseconds extra) {
  frontend::slow_presents_for_tests(extra);
}

WindowHost::WindowHost(Script script, std::string folder)
    : shared(std::make_unique<WindowShared>()),
      player(std::move(script), folder),
      shots(std::move(folder)) {}

std::unique_ptr<WindowHost> WindowHost::open(Script script, std::string shots_folder,
                                             const Settings& settings, std::string& error,
                                             PictureObserver observer) {
  std::unique_ptr<WindowHost> host(new WindowHost(std::move(script), shots_folder));
  WindowShared& s = *host->shared;
  s.shots_folder = std::move(shots_folder);
  s.scale = settings.scale;
  s.stats = settings.stats;
  s.observer = std::move(observer);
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
  shared->stopped.notify_all();
  shared->wake_display();
  shared->thread.join();
}

uint64_t WindowHost::now_us() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count()) -
         behind_us;
}

bool WindowHost::deliver_input() {
  WindowShared& s = *shared;
  bool quit = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    quit = s.quit;
    batch.swap(s.input);
  }
  if (quit) pc::exit_program(0);
  if (batch.empty()) return false;
  for (const Input& in : batch) {
    switch (in.kind) {
      case Input::Kind::key: pc::keyboard::push(in.key.character, in.key.scan); break;
      case Input::Kind::move: pc::mouse::move(in.dx, in.dy); break;
      case Input::Kind::button: pc::mouse::set_button(in.button, in.down); break;
      case Input::Kind::wheel: wheel_zoom(in.notches); break;
      case Input::Kind::shot: screenshot(); break;
    }
  }
  batch.clear();
  input_us = now_us();
  return true;
}

// Ctrl+F5: the shot picture under the next free name. What became of it
// goes to standard error and, for a moment, into the window's title, where
// the person who pressed the key looks.
void WindowHost::screenshot() {
  std::string said;
  const bool written = shots.write(said);
  if (written) said = "screenshot " + said;
  std::fprintf(stderr, "kaloskop: %s\n", said.c_str());
  shared->tell(said);
}

namespace {

// A poll that finds nothing lasts 1 ms. A program that idles in a polling
// loop, with neither input nor a look at the retrace for a second, costs
// next to nothing when its polls sleep longer, up to 10 ms (input still
// wakes them at once). A program that paces itself by the retrace never
// gets a longer poll: one that ended at or past a retrace start would make
// it wait for the next one, and it would draw at every other retrace.
constexpr uint64_t idle_after_us = 1'000'000, idle_poll_us = 10'000;

// A program that polls keyboard and mouse in turn finds nothing several
// times in a row, each poll lasting its 1 ms. The first of such a run
// sleeps for the next ones as well: for this many more polls, never
// past the next retrace start. Its clock says only its own 1 ms passed,
// and the polls that follow take theirs of the time already slept, with
// no sleep; the clock catches up with the real one at any other wait or
// when input comes. So the program sees its polls last as long as before,
// input wakes the sleep as before, but the thread sleeps and wakes once.
// While a key waits in the buffer, a poll sleeps only its own 1 ms, so
// that the program reads it as soon as before.
constexpr uint64_t more_polls = 2, poll_us = 1000;

}  // namespace

// Sleeps on the real clock until `until_us`, a keystroke for Wait::key, or
// any input for a poll; input wakes it at once.
void WindowHost::wait(pc::Wait kind, uint64_t until_us) {
  if (kind == pc::Wait::poll && behind_us > 0) {
    const uint64_t now = now_us();
    if (until_us <= now + behind_us) {
      // Slept for already: only the input that is there now.
      behind_us -= until_us > now ? until_us - now : 0;
      if (deliver_input()) behind_us = 0;
      player.deliver_until(now_us());
      return;
    }
  }
  behind_us = 0;
  const uint64_t started_us = now_us();
  if (kind == pc::Wait::retrace) retrace_us = started_us;
  const bool idle =
      kind == pc::Wait::poll && started_us >= std::max(input_us, retrace_us) + idle_after_us;
  if (idle) until_us = std::max(until_us, started_us + idle_poll_us);
  if (kind != pc::Wait::poll || idle || until_us <= started_us || pc::keyboard::waiting() > 0) {
    wait_real(kind, until_us);
    return;
  }
  // A sleep for this poll and the next ones of its run.
  const uint64_t frame_start = pc::vga::next_frame_start_us(started_us);
  const uint64_t longer =
      std::max(until_us, std::min(until_us + more_polls * poll_us, frame_start));
  if (wait_real(kind, longer)) return;  // input came: the clock is the real one
  const uint64_t now = now_us();
  if (now >= longer) behind_us = longer - until_us;
}

bool WindowHost::wait_real(pc::Wait kind, uint64_t until_us) {
  bool came = false;
  for (;;) {
    came |= deliver_input();
    player.deliver_until(now_us());
    if (kind == pc::Wait::key && pc::keyboard::waiting() > 0) return came;
    const uint64_t now = now_us();
    if (now >= until_us) return came;
    if (kind == pc::Wait::poll && came) return came;  // news for the poll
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
  if (deliver_input()) behind_us = 0;  // input came: the clock is the real one
  player.deliver_until(now_us());
}

// The picture of the new frame goes to the display thread, unless it is
// the same as the last one: an unchanged screen is not scanned out again
// (a page turned to is taken in any case).
void WindowHost::new_frame(uint64_t frame) {
  WindowShared& s = *shared;
  bool turned = false;  // to another page
  if (pc::vga::screen().kind == pc::vga::ScreenKind::graphics) {
    const uint32_t start_now = pc::vga::display_start();
    turned = start_now != last_start;
    if (turned) s.frames_drawn.fetch_add(1, std::memory_order_relaxed);
    last_start = start_now;
  }
  const bool blink_on = pc::vga::blink_on(frame);
  // Another page is as good as sure to differ: it is taken without a look
  // first (and compared while it is taken).
  if (taken && !turned && pc::vga::picture_is(*taken, blink_on)) return;
  std::shared_ptr<pc::vga::Picture> picture;
  {
    // The spare's bytes and table are overwritten whole; its vector keeps
    // its size, so nothing is allocated or cleared first.
    std::lock_guard<std::mutex> lock(s.m);
    if (s.spare != nullptr && s.spare.use_count() == 1 && s.spare != taken)
      picture = std::const_pointer_cast<pc::vga::Picture>(s.spare);
    s.spare = nullptr;
  }
  if (picture == nullptr) picture = std::make_shared<pc::vga::Picture>();
  // A graphics screen is compared with the last picture while it is taken,
  // so that the display knows what changed without comparing it again.
  const bool known = taken != nullptr && pc::vga::take_changes(*picture, *taken, changes);
  if (!known) pc::vga::take_picture(*picture, blink_on);
  taken = std::move(picture);
  ++taken_number;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.slot = taken;
    s.slot_frame = frame;
    s.slot_number = taken_number;
    s.slot_changes_known = known;
    if (known) s.slot_changes.swap(changes);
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

void WindowHost::finish(int status) {
  {
    std::lock_guard<std::mutex> lock(shared->m);
    shared->finished = true;
    shared->finished_status = status;
  }
  shared->wake_display();
}

}  // namespace frontend
