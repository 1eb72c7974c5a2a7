// The window's pace for KALOSKOP_STATS: once a second, the frames the
// program drew, the pictures the display showed and the process's share of
// one processor core in that second, as one line on standard error:
//   kaloskop: 70 frames, 70 pictures, 4.1% CPU
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

std::string pace_line(uint32_t frames, uint32_t pictures, double cpu_percent);

class PaceReport {
 public:
  PaceReport();
  // Milliseconds until the next line is due (0: now).
  int due_in_ms() const;
  // Writes the line when it is due, from the running totals.
  void report_if_due(uint32_t frames_total, uint32_t pictures_total);

 private:
  uint64_t next_us;
  uint64_t last_us, last_cpu_us;
  uint32_t last_frames = 0, last_pictures = 0;
};

}  // namespace frontend
