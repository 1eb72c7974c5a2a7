// Frames of the program's molecule view, taken on a headless PC: the
// program starts at the view (the Linux side's launch: its home, options
// record and keys typed ahead), the view turns continuously about one axis,
// and each frame it draws goes to a sink, the picture the display shows
// once the page is turned.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/keys.h"
#include "frontend/launch.h"
#include "frontend/player.h"
#include "pc/host.h"
#include "pc/settings.h"
#include "pc/vga/scanout.h"

namespace frontend::exporting {

// The view's continuous rotations: about the screen's horizontal axis
// ("7"), its vertical axis ("6", the sense of the cursor's right key) or
// the axis towards the viewer ("1").
enum class Axis : uint8_t { x, y, z };
Keystroke rotation_key(Axis axis);

struct ViewPlan {
  Launch launch;  // the start that shows the molecule's view
  Axis axis = Axis::y;
  int frames = 1;  // frames wanted: the first, then one a rotation step
};

// Takes each frame, and may take its contents (the host takes the next
// picture into what it leaves); false ends the run (the sink keeps its own
// reason).
using FrameSink = std::function<bool(pc::vga::Picture&)>;

enum class Capture : uint8_t {
  done,         // every frame went to the sink
  no_view,      // the program waited for a key the plan does not give
  ended,        // the program ended before the frames were taken
  sink_failed,  // the sink refused a frame
  interrupted,  // `stop` was set
};

// The headless host of an export: virtual time as the headless front end
// keeps it, the launch's keys as the only input until the view, then the
// rotation key.
class CaptureHost final : public pc::Host {
 public:
  CaptureHost(ViewPlan plan, FrameSink sink, const volatile std::sig_atomic_t* stop);

  uint64_t now_us() override { return clock_us; }
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  void new_frame(uint64_t) override {}
  void beep() override {}
  void finish(int) override {}
  // The program's notes to the terminal are kept for an error message.
  void std_output(std::string_view text) override { output.append(text); }

  Capture outcome = Capture::ended;
  int taken = 0;       // frames given to the sink
  std::string output;  // what the program wrote to standard output

 private:
  void view_pass();
  [[noreturn]] void end(Capture how);

  ViewPlan plan;
  FrameSink sink;
  const volatile std::sig_atomic_t* stop;
  ScriptPlayer player;
  uint64_t clock_us = 0;
  int passes = 0;  // passes of the viewing loop seen
  uint64_t last_pass_us = 0;
  uint32_t shown_start = 0;
  pc::vga::Picture picture;
};

// Boots a PC with `settings` on the capture host, starts the plan's launch,
// runs `program` on it until the plan's frames are taken, and powers it off. On anything but done,
// `error` says what happened.
Capture capture_view(int (*program)(), const pc::Settings& settings, ViewPlan plan, FrameSink sink,
                     const volatile std::sig_atomic_t* stop, std::string& error);

}  // namespace frontend::exporting
