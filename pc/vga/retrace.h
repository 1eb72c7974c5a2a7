// The display's timing: 70 frames a second; the status port's bit 3 is set
// during the vertical retrace at the start of each frame.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr int frames_per_second = 70;
constexpr uint64_t frame_us_times_70 = 1000000;  // a frame lasts 1e6 / 70 us
constexpr uint64_t retrace_us = 600;             // retrace at the start of each frame

uint64_t frame_start_us(uint64_t frame);  // start of frame n (its retrace begins)
uint64_t frame_at_us(uint64_t us);        // the frame `us` lies in
bool in_retrace(uint64_t us);
uint64_t next_retrace_change_us(uint64_t us);  // first instant after `us` where bit 3 changes
uint64_t next_frame_start_us(uint64_t us);     // first retrace start after `us`

// The blink phase of the text cursor and of blinking text in frame n:
// 16 frames shown, 16 not.
constexpr bool blink_on(uint64_t frame) { return (frame / 16) % 2 == 0; }

}  // namespace pc::vga
