// The bell's sound, the same in every host: a short square-wave tone as
// 16-bit mono samples, for an audio device (SDL's) or a web page's audio
// buffer to play.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend {

constexpr int bell_hz = 800, bell_ms = 120;

// The tone at `rate` samples a second (nothing for a rate below 2 bell_hz).
std::vector<int16_t> bell_tone(int rate);

}  // namespace frontend
