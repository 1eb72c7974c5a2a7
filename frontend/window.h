// The window host: SDL2, real time, the emulated screen enlarged into a 4:3
// window with even strokes, keyboard and mouse from the user (and from a
// script, played in real time beside them), the bell as a short tone.
//
// Two threads. The program runs on the caller's thread with the PC, on the
// real clock; a display thread owns everything of SDL: it reads the
// desktop's events into an input queue and shows the newest picture the PC
// handed over. At each retrace start and page turn the PC takes a picture
// (a copy of the visible bytes, skipped when nothing changed) and goes on at
// once; however long the display needs to put a frame on screen, the
// program's time, its retrace and its input do not wait for it, and a slow
// display simply shows fewer of the pictures.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/numbered_shot.h"
#include "frontend/player.h"
#include "frontend/settings.h"
#include "frontend/window_shared.h"
#include "pc/host.h"

namespace frontend {

class WindowHost final : public pc::Host {
 public:
  // Opens the window; nothing (and `error` set) when no display is there,
  // including when SDL could only offer a video driver that shows nothing
  // and the user did not ask for it by name.
  // The window's own choices come from `settings` (scale, stats);
  // `observer`, when given, is told of every picture the window shows.
  static std::unique_ptr<WindowHost> open(Script script, std::string shots_folder,
                                          const Settings& settings, std::string& error,
                                          PictureObserver observer = nullptr);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  uint64_t now_us() override;
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  void new_frame(uint64_t frame) override;
  void beep() override;
  void finish(int status) override;

  // For tests: every present of the display thread takes this much longer,
  // as on a slow desktop. Set before open().
  static void slow_presents_for_tests(std::chrono::microseconds extra);

 private:
  WindowHost(Script script, std::string shots_folder);
  // Takes the input the display thread queued and hands it to the PC;
  // ends the program when the window was closed. True when input came.
  bool deliver_input();
  // wait() on the real clock, without a thought for a run of polls; true
  // when input came.
  bool wait_real(pc::Wait kind, uint64_t until_us);
  void screenshot();

  std::unique_ptr<WindowShared> shared;
  ScriptPlayer player;
  NumberedShots shots;
  std::chrono::steady_clock::time_point start;
  std::shared_ptr<const pc::vga::Picture> taken;  // the last picture handed over
  uint64_t taken_number = 0;                      // how many were handed over
  std::vector<pc::vga::RowChange> changes;        // of the next from the last
  std::vector<Input> batch;                       // input being delivered
  uint64_t input_us = 0;                          // when input last came
  uint64_t retrace_us = 0;                        // when the program last waited for the retrace
  uint32_t last_start = 0;                        // the display start at the last frame
  // The program's clock is behind the real one by the time slept for polls
  // yet to come.
  uint64_t behind_us = 0;
};

}  // namespace frontend
