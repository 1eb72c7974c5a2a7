// 70 frames a second on the virtual or real clock. Frame n starts at
// floor(n * 1e6 / 70) us; its first retrace_us are the vertical retrace.
#include "pc/vga/retrace.h"

namespace pc::vga {

uint64_t frame_start_us(uint64_t frame) { return frame * frame_us_times_70 / 70; }

// The largest n whose start is at or before `us`:
// floor(n * 1e6 / 70) <= us  <=>  n * 1e6 < 70 * (us + 1).
uint64_t frame_at_us(uint64_t us) { return (70 * (us + 1) - 1) / frame_us_times_70; }

bool in_retrace(uint64_t us) { return us - frame_start_us(frame_at_us(us)) < retrace_us; }

uint64_t next_retrace_change_us(uint64_t us) {
  const uint64_t n = frame_at_us(us);
  const uint64_t retrace_end = frame_start_us(n) + retrace_us;
  return us < retrace_end ? retrace_end : frame_start_us(n + 1);
}

uint64_t next_frame_start_us(uint64_t us) { return frame_start_us(frame_at_us(us) + 1); }

}  // namespace pc::vga
