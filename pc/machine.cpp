#include "pc/machine.h"

#include <algorithm>

#include "pc/console.h"
#include "pc/devices.h"
#include "pc/keyboard.h"
#include "pc/vga/adapter.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"

namespace pc {

namespace {

// Answers while no PC is booted, so that a stray call before boot or after
// power-off never touches a dead host: a clock that only moves when asked,
// and no input ever.
class UnpoweredHost final : public Host {
 public:
  uint64_t now_us() override { return clock_us; }
  void wait(Wait kind, uint64_t until_us) override {
    if (kind == Wait::key) throw Exit{124};
    clock_us = std::max(clock_us, until_us);
  }
  void pump() override {}
  void new_frame(uint64_t) override {}
  void beep() override {}
  void finish(int) override {}

 private:
  uint64_t clock_us = 0;
};

UnpoweredHost unpowered;
Host* current_host = &unpowered;
Settings current_settings;
bool powered = false;
uint32_t told_start = 0;  // the display start when the host was last told of a frame

void tell_host(uint64_t frame) {
  told_start = vga::display_start();
  current_host->new_frame(frame);
}

// The program turned the display to another page since the host was told.
bool page_turned() {
  return vga::screen().kind == vga::ScreenKind::graphics && vga::display_start() != told_start;
}

}  // namespace

void boot(const Settings& settings, Host& host) {
  power_off();
  current_settings = settings;
  current_host = &host;
  powered = true;
  told_start = 0;
  cpu::power_on(settings.cpu);
  keyboard::power_on();
  console::power_on();
  dos::power_on();
  mouse::power_on(settings.mouse);
  vga::power_on(settings);
}

void power_off() {
  if (!powered) return;
  vga::power_off();
  dos::power_off();
  keyboard::clear();
  powered = false;
  current_host = &unpowered;
}

bool booted() { return powered; }

const Settings& settings() { return current_settings; }
Host& host() { return *current_host; }

void exit_program(int status) {
  current_host->finish(status);
  throw Exit{status};
}

uint64_t now_us() { return current_host->now_us(); }
uint32_t now_ms() { return uint32_t(current_host->now_us() / 1000); }

// Every host gets time in steps that end at each retrace start, and is told
// of each retrace start passed and of each page turn, at the first wait
// after it: the program turns the page once it is drawn, so showing it then
// rather than at the next retrace saves the user a frame. What the host does
// meanwhile (presenting a frame included) is not the PC's concern: the
// status port answers for the instant it waited for (see the retrace reads),
// not for when the host came back.
void pass_time(Wait kind, uint64_t until_us) {
  Host& h = *current_host;
  bool waited = false;
  for (;;) {
    const uint64_t now = h.now_us();
    if (powered && page_turned()) tell_host(vga::frame_at_us(now));
    if (kind == Wait::key ? keyboard::waiting() > 0 : now >= until_us) break;
    // Never a step that ends where it starts, whatever the display says.
    const uint64_t frame_start = std::max(vga::next_frame_start_us(now), now + 1);
    const uint64_t step = kind == Wait::key ? frame_start : std::min(until_us, frame_start);
    h.wait(kind, step);
    waited = true;
    const uint64_t after = h.now_us();
    if (powered && after >= frame_start) tell_host(vga::frame_at_us(after));
  }
  if (!waited) h.pump();
}

void idle_poll() { pass_time(Wait::poll, current_host->now_us() + 1000); }

}  // namespace pc
