// A host for unit tests of every layer: a virtual clock and queued input.
//
//   pc::testing::Booted pc;            // boots a fresh PC (Settings{} or given)
//   pc.host.key('a');                  // keystroke now
//   pc.host.key(0, 72, 500);           // extended key (Up) at 500 ms
//   pc.host.type("hello");             // one keystroke per character, now
//   pc.host.mouse_move(10, -4, 20);    // mickeys at 20 ms
//   pc.host.mouse_button(pc::mouse::left, true);
//   ... run the code under test ...
//   pc::testing::screen_row(1)         // the 80 characters of screen row 1
//   pc.host.beeps, pc.host.finished_status, pc.host.out (standard output)
//
// The clock starts at 0 us and moves only when the PC lets time pass.
// wait() jumps it to the end of the wait and delivers the queued input that
// has come due (in time order, each at its own time). A blocking key read
// (Wait::key) jumps straight to the next queued input; with nothing queued
// it ends the program with status 124 (pc::Exit is thrown), so a test that
// would block forever fails visibly instead of hanging. So does any wait
// past `deadline_us` (an hour of virtual time by default), which stops a
// program that polls forever.
//
// Input queued at the same instant arrives together, so more than 15
// keystrokes typed at once overflow the keyboard buffer as a real burst
// would (give later keys later times to avoid that).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/mouse.h"
#include "pc/settings.h"

namespace pc::testing {

class TestHost : public pc::Host {
 public:
  static constexpr int64_t now = -1;  // "at the current time" for the input calls

  // Input, queued for the given time in milliseconds (default: now).
  void key(uint8_t character, uint8_t scan = 0, int64_t at_ms = now);
  void type(std::string_view text, int64_t at_ms = now);
  void mouse_move(int dx, int dy, int64_t at_ms = now);
  void mouse_button(pc::mouse::Button b, bool down, int64_t at_ms = now);
  size_t queued() const { return events.size(); }

  // What the PC did.
  int beeps = 0;
  int finished_status = -1;  // -1 until finish() was called
  int finishes = 0;
  std::string out;        // DOS standard output
  bool echo_out = false;  // also pass standard output on to the real one
  int frames = 0;         // new_frame() calls
  uint64_t last_frame = 0;
  int frames_presented = 0;  // pictures taken and rendered (want_frames)
  int last_frame_width = 0, last_frame_height = 0;
  int waits[4] = {};  // wait() calls by Wait kind

  bool want_frames = false;  // take and render a picture at each new frame, as a window does
  uint64_t clock_us = 0;
  uint64_t deadline_us = 3'600'000'000ull;

  // pc::Host
  uint64_t now_us() override { return clock_us; }
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  void new_frame(uint64_t frame) override;
  void beep() override { ++beeps; }
  void finish(int status) override;
  void std_output(std::string_view text) override;

 private:
  enum class Kind : uint8_t { key, move, button };
  struct Event {
    uint64_t at_us = 0;
    Kind kind = Kind::key;
    uint8_t character = 0, scan = 0;             // key
    int dx = 0, dy = 0;                          // move
    pc::mouse::Button button = pc::mouse::left;  // button
    bool down = false;                           // button
  };
  void queue(Event e, int64_t at_ms);
  void deliver(const Event& e);
  void deliver_until(uint64_t us);
  void check_deadline(uint64_t us);

  std::vector<Event> events;  // in time order; equal times in queueing order
};

// Settings of a PC with this adapter, video memory and VESA
// window granularity (the rest at their defaults).
inline pc::Settings headless(pc::Adapter adapter = pc::Adapter::et4000, uint16_t videomem_kb = 1024,
                             uint16_t vbe_gran_kb = 64) {
  pc::Settings s;
  s.adapter = adapter;
  s.videomem_kb = videomem_kb;
  s.vbe_gran_kb = vbe_gran_kb;
  return s;
}

// A PC booted with a TestHost for the lifetime of the object.
struct Booted {
  TestHost host;
  explicit Booted(const pc::Settings& settings = pc::Settings{});
  ~Booted();
  Booted(const Booted&) = delete;
  Booted& operator=(const Booted&) = delete;
};

// The console screen as it stands: characters of row y (1-25), 80 of them,
// and their attributes.
std::string screen_row(int y);
std::vector<uint8_t> attribute_row(int y);
// The characters of row y from column x1 to x2 inclusive.
std::string screen_text(int y, int x1, int x2);

// A fresh directory under /tmp, removed with everything in it at the end.
// Its name is a valid 8.3 name, so its DOS path needs no aliases.
struct TempDir {
  std::string path;  // host path
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Writes a file (relative name; directories must exist) with the content.
  std::string write(std::string_view name, std::string_view content) const;
  std::string mkdir(std::string_view name) const;
  std::string read(std::string_view name) const;  // "" when missing
  std::string dos() const;                        // the DOS form of `path` ("C:\tmp\ks...")
};

}  // namespace pc::testing
