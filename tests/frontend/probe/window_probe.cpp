// A small program for the window test: draws a known screen, then reports
// every keystroke and mouse change on standard output until 'q'.
#include <chrono>
#include <fstream>
#include <string>

#include "frontend/run.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "tests/frontend/probe/probe_screen.h"

namespace {

void say(const std::string& line) { pc::host().std_output(line + "\n"); }

// The times this thread gave up the processor of its own accord.
long sleeps() {
  std::ifstream status("/proc/thread-self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  return -1;
}

int probe_main() {
  probe::draw_screen();
  pc::console::write("\a");  // the bell, which must be harmless without sound
  pc::Regs r;
  r.ax = 0;
  pc::int33(r);
  say("ready");
  uint16_t buttons = 0;
  int blocks = 0;
  bool graphics = false;
  for (;;) {
    if (pc::console::keypressed()) {
      const uint8_t c = pc::console::readkey();
      std::string line = "key " + std::to_string(c);
      if (c == 0) line.append(" ").append(std::to_string(pc::console::readkey()));
      say(line);
      if (c == 'q') return 3;
      // 'g' sets the 320x200 graphics mode, 't' the text screen again.
      if (c == 'g' || c == 't') {
        pc::Regs mode;
        mode.ax = c == 'g' ? 0x13 : 0x03;
        pc::int10(mode);
        if (c == 't') probe::draw_screen();
        say(c == 'g' ? "graphics" : "text");
        graphics = c == 'g';
      }
      // 'c': the program's clock and the real one (microseconds), and the
      // sleeps so far.
      if (c == 'c') {
        const auto real = std::chrono::steady_clock::now().time_since_epoch();
        say("clock " + std::to_string(pc::now_us()) + " " +
            std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(real).count()) +
            " " + std::to_string(sleeps()));
      }
      // 'd' draws the next block in the graphics mode.
      if (c == 'd' && graphics) {
        probe::draw_block(blocks);
        say("block " + std::to_string(blocks++));
      }
      continue;
    }
    r = {};
    r.ax = 0x0B;
    pc::int33(r);
    if (r.cx != 0 || r.dx != 0)
      say("move " + std::to_string(int16_t(r.cx)) + " " + std::to_string(int16_t(r.dx)));
    r = {};
    r.ax = 3;
    pc::int33(r);
    if (r.bx != buttons) say("buttons " + std::to_string(r.bx));
    buttons = r.bx;
  }
}

}  // namespace

int main() { return frontend::run(probe_main); }
