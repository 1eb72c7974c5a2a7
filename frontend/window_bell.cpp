#include "frontend/window_bell.h"

#include <vector>

#include "frontend/bell.h"
#include "frontend/quiet_stderr.h"

namespace frontend {

WindowBell::~WindowBell() {
  if (device != 0) SDL_CloseAudioDevice(device);
}

void WindowBell::ring() {
  if (!tried) {
    tried = true;
    // A sound library that finds no device tends to say so on standard
    // error; the bell is only a bell, so it stays quiet while it looks.
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      rate = want.freq;
    }
  }
  if (device == 0 || playing_) return;
  const std::vector<int16_t> tone = bell_tone(rate);
  if (SDL_QueueAudio(device, tone.data(), uint32_t(tone.size() * sizeof(int16_t))) != 0) return;
  SDL_PauseAudioDevice(device, 0);
  playing_ = true;
  ends_ms = SDL_GetTicks() + bell_ms + 150;
}

void WindowBell::quiet_when_done() {
  if (!playing_ || !SDL_TICKS_PASSED(SDL_GetTicks(), ends_ms)) return;
  SDL_PauseAudioDevice(device, 1);
  SDL_ClearQueuedAudio(device);
  playing_ = false;
}

}  // namespace frontend
