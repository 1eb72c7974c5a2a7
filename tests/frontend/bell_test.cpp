#include "frontend/bell.h"

#include <gtest/gtest.h>

namespace {

// The tone lasts its time at every rate, as a square wave of its pitch.
TEST(Bell, TheToneIsASquareWaveOfItsPitchAndLength) {
  for (int rate : {8000, 22050, 44100, 48000}) {
    SCOPED_TRACE(rate);
    const std::vector<int16_t> tone = frontend::bell_tone(rate);
    ASSERT_EQ(tone.size(), size_t(rate) * frontend::bell_ms / 1000);
    int flips = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
      ASSERT_TRUE(tone[i] == 4000 || tone[i] == -4000) << i;
      if (i > 0 && tone[i] != tone[i - 1]) ++flips;
    }
    // Two flips a period: 800 Hz for 120 ms is 96 periods, within the
    // rounding of the half period to whole samples.
    const double periods = flips / 2.0;
    EXPECT_NEAR(periods, frontend::bell_hz * frontend::bell_ms / 1000.0, 6.0);
  }
  EXPECT_TRUE(frontend::bell_tone(1000).empty());  // too slow for the pitch
  EXPECT_TRUE(frontend::bell_tone(0).empty());
}

}  // namespace
