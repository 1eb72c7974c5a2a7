/*
 * Drives a PC under test with timed input and a virtual clock. The input calls become events
 * sorted by due time; when the PC waits or pumps, those that have come due go to the keyboard and
 * mouse, and the clock moves along with them. The helpers at the end boot a PC on such a host,
 * read its screen back and keep scratch files.
 */
#include "pc/testing/test_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"

namespace pc::testing {

void TestHost::queue(Event e, int64_t at_ms) {
  e.at_us = at_ms < 0 ? clock_us : uint64_t(at_ms) * 1000;
  // Searching for the upper bound puts the event behind those of the same time, which keeps the
  // characters of one type() call in order.
  auto later = std::upper_bound(events.begin(), events.end(), e.at_us,
                                [](uint64_t t, const Event& x) { return t < x.at_us; });
  events.insert(later, e);
}

void TestHost::key(uint8_t character, uint8_t scan, int64_t at_ms) {
  Event e;
  e.character = character;
  e.scan = scan;
  queue(e, at_ms);
}

void TestHost::type(std::string_view text, int64_t at_ms) {
  for (char c : text) key(uint8_t(c), 0, at_ms);
}

void TestHost::mouse_move(int dx, int dy, int64_t at_ms) {
  Event e;
  e.kind = Kind::move;
  e.dx = dx;
  e.dy = dy;
  queue(e, at_ms);
}

void TestHost::mouse_button(pc::mouse::Button b, bool down, int64_t at_ms) {
  Event e;
  e.kind = Kind::button;
  e.button = b;
  e.down = down;
  queue(e, at_ms);
}

void TestHost::deliver(const Event& e) {
  switch (e.kind) {
    case Kind::key: pc::keyboard::push(e.character, e.scan); break;
    case Kind::move: pc::mouse::move(e.dx, e.dy); break;
    case Kind::button: pc::mouse::set_button(e.button, e.down); break;
  }
}

void TestHost::deliver_until(uint64_t us) {
  while (!events.empty() && events.front().at_us <= us) {
    // The event is copied and taken off the queue before delivery, so the reference into the
    // vector is not needed after the erase.
    const Event e = events.front();
    events.erase(events.begin());
    // Late input must not turn the clock back: with the clock at 20 ms, an event due at 5 ms is
    // delivered at 20 ms.
    clock_us = std::max(clock_us, e.at_us);
    deliver(e);
  }
}

void TestHost::check_deadline(uint64_t us) {
  // A time equal to the deadline still passes.
  if (us > deadline_us) {
    clock_us = deadline_us;
    pc::exit_program(124);
  }
}

void TestHost::wait(pc::Wait kind, uint64_t until_us) {
  ++waits[int(kind)];
  if (kind == pc::Wait::key) {
    // One event may not be enough, as mouse input leaves the keyboard buffer empty, so the loop
    // goes on until a key is there or the queue runs out.
    while (pc::keyboard::waiting() == 0) {
      if (events.empty()) pc::exit_program(124);
      check_deadline(events.front().at_us);
      deliver_until(std::max(clock_us, events.front().at_us));
    }
    return;
  }
  check_deadline(until_us);
  // In a wait from 0 to 50 ms, input due at 20 ms is delivered with the clock at 20 ms, and only
  // then does the clock reach 50 ms.
  deliver_until(until_us);
  clock_us = std::max(clock_us, until_us);
}

void TestHost::pump() { deliver_until(clock_us); }

void TestHost::new_frame(uint64_t frame) {
  ++frames;
  last_frame = frame;
  if (!want_frames) return;
  pc::vga::Picture picture;
  pc::vga::take_picture(picture, pc::vga::blink_on(frame));
  pc::Frame rgb;
  pc::vga::render(picture, rgb);
  ++frames_presented;
  last_frame_width = rgb.width;
  last_frame_height = rgb.height;
}

void TestHost::finish(int status) {
  finished_status = status;
  ++finishes;
}

void TestHost::std_output(std::string_view text) {
  out += text;
  if (echo_out) pc::Host::std_output(text);
}

Booted::Booted(const pc::Settings& settings) { pc::boot(settings, host); }
// This body runs before the host member is destroyed, so the PC powers off while its host still
// exists.
Booted::~Booted() { pc::power_off(); }

std::string screen_text(int y, int x1, int x2) {
  std::string row;
  for (int x = x1; x <= x2; ++x) row += char(pc::console::cell(x, y).character);
  return row;
}

std::string screen_row(int y) { return screen_text(y, 1, pc::console::columns); }

std::vector<uint8_t> attribute_row(int y) {
  std::vector<uint8_t> row;
  for (int x = 1; x <= pc::console::columns; ++x) row.push_back(pc::console::cell(x, y).attribute);
  return row;
}

TempDir::TempDir() {
  char name[] = "/tmp/ksXXXXXX";
  if (mkdtemp(name) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path = name;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal instead of throwing out of the destructor.
  std::filesystem::remove_all(path, ec);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
  const std::string file = path + "/" + std::string(name);
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string TempDir::mkdir(std::string_view name) const {
  const std::string dir = path + "/" + std::string(name);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(path + "/" + std::string(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string TempDir::dos() const { return pc::dos::dos_path(path); }

}  // namespace pc::testing
