// The window host: SDL2, real time, the emulated screen scaled to a 4:3
// window with crisp pixels, keyboard and mouse from the user (and from a
// script, played in real time beside them), the bell as a short tone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/player.h"
#include "pc/host.h"

namespace frontend {

class WindowHost final : public pc::Host {
 public:
  // Opens the window; nothing (and `error` set) when no display is there.
  static std::unique_ptr<WindowHost> open(Script script, std::string shots_folder, std::string& error);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  uint64_t now_us() override;
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  // The window keeps its own frame times (one at each retrace start while
  // the program waits), so that an unchanged text screen is not scanned out
  // again: an idle menu then costs next to nothing.
  bool wants_frames() const override { return false; }
  void present(const pc::Frame& frame) override;
  void beep() override;
  void finish(int status) override;

  struct Sdl;  // SDL's objects, kept out of this header

 private:
  WindowHost(Script script, std::string shots_folder);
  void handle_events();
  void draw();
  // Shows a new frame when a retrace start has passed since the last one.
  void frame_if_due();

  std::unique_ptr<Sdl> sdl;
  ScriptPlayer player;
  uint64_t start_ticks = 0;
  uint64_t next_frame_us = 0;
  uint64_t events_handled_us = 0;
  uint64_t input_us = 0;  // when input last came
};

}  // namespace frontend
