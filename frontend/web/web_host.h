// The web page's host: the program in a browser tab, on one thread. Time is
// the page's real clock; a wait gives the browser its turn (its timers for
// 5 ms or more, its message port for less), so that input, drawing and the
// page stay alive while the program waits. Input comes from the page's
// event callbacks (see web_input.h) through a queue, as in the window.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/settings.h"
#include "pc/host.h"
#include "pc/vga/scanout.h"

namespace frontend::web {

// What the page's events hand to the PC.
struct Input {
  enum class Kind : uint8_t { key, move, button, wheel, shot, files } kind;
  int a = 0, b = 0;  // character and scan; dx and dy; button and state; notches (up > 0)
};

class WebHost final : public pc::Host {
 public:
  explicit WebHost(Scale scale);

  uint64_t now_us() override;
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  void new_frame(uint64_t frame) override;
  void beep() override;
  void finish(int status) override;

  // From the page's events; wakes a waiting program.
  void push(Input in);
  // The page's area changed size: the picture is placed anew.
  void relayout();

 private:
  bool deliver_input();
  void screenshot();
  void show(const pc::vga::Picture& picture);
  // Dropped files are in the data folder: the menu reads its list again.
  void rescan_when_in_menu(pc::Wait kind);

  Scale scale;
  double start_ms = 0;
  double yielded_ms = 0;  // when the browser last had its turn
  std::vector<Input> input, batch;
  uint64_t input_us = 0;    // when input last came
  uint64_t retrace_us = 0;  // when the program last waited for the retrace
  uint64_t frame = 0;       // the last frame the PC told of
  int inputs_taken = 0;
  uint32_t last_start = 0;  // the display start at the last frame
  int frames_drawn = 0;     // pages turned in graphics modes
  bool rescan_wanted = false;
  int shots_taken = 0;

  pc::vga::Picture taken;  // the picture on the canvas
  bool have_picture = false;
  bool blink_phase = true;  // it shows the cursor and blinking text, if any
  pc::Frame rgb;
  std::vector<uint8_t> rgba;
  int shown_w = 0, shown_h = 0;
  std::vector<int16_t> bell;
  int bell_rate = 0;
};

}  // namespace frontend::web
