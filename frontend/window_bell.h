// The bell on SDL's audio: the device is opened at the first ring and runs
// only while a tone plays. Without an audio device the bell is silent.
#pragma once

#include <SDL.h>

namespace frontend {

class WindowBell {
 public:
  WindowBell() = default;
  ~WindowBell();
  WindowBell(const WindowBell&) = delete;
  WindowBell& operator=(const WindowBell&) = delete;

  void ring();  // ignored while a tone still plays
  // Stops the device once the tone has played out, so that it costs nothing.
  void quiet_when_done();
  bool playing() const { return playing_; }

 private:
  bool tried = false;
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  uint32_t ends_ms = 0;
  bool playing_ = false;
};

}  // namespace frontend
