/*
 * Builds a square wave by flipping the sign after each half period of samples.
 */
#include "frontend/bell.h"

#include <cstddef>

namespace frontend {

std::vector<int16_t> bell_tone(int rate) {
  // At 44100 samples a second this is 27.
  const int half_period = rate / (2 * bell_hz);
  if (half_period <= 0) return {};
  std::vector<int16_t> tone(std::size_t(rate) * bell_ms / 1000);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = (i / std::size_t(half_period)) % 2 ? 4000 : -4000;
  return tone;
}

}  // namespace frontend
