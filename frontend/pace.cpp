/*
 * Measures how many frames and pictures, and how much processor time, fell between two reports,
 * and prints them as one line. The caller passes running totals; the object keeps the totals and
 * clock readings of the last report and subtracts them. The caller can sleep for the time until
 * the next line is due and then ask for the report, which does nothing when asked early.
 */
#include "frontend/pace.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

namespace frontend {

namespace {

// A monotonic clock, so setting the system's time cannot disturb the intervals.
uint64_t wall_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1'000'000 + uint64_t(t.tv_nsec) / 1000;
}

// User and system time of every thread of the process.
uint64_t cpu_us() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto us = [](const timeval& t) { return uint64_t(t.tv_sec) * 1'000'000 + uint64_t(t.tv_usec); };
  return us(u.ru_utime) + us(u.ru_stime);
}

}  // namespace

std::string pace_line(uint32_t frames, uint32_t pictures, double cpu_percent) {
  char line[96];
  std::snprintf(line, sizeof line, "kaloskop: %u frames, %u pictures, %.1f%% CPU", frames, pictures,
                cpu_percent);
  return line;
}

PaceReport::PaceReport()
    : next_us(wall_us() + 1'000'000), last_us(wall_us()), last_cpu_us(cpu_us()) {}

int PaceReport::due_in_ms() const {
  const uint64_t now = wall_us();
  // Rounded up: 1 microsecond left gives 1 ms, so a waiter does not wake just before the line is
  // due.
  return now >= next_us ? 0 : int((next_us - now + 999) / 1000);
}

void PaceReport::report_if_due(uint32_t frames_total, uint32_t pictures_total) {
  const uint64_t now = wall_us();
  if (now < next_us) return;
  const uint64_t cpu = cpu_us();
  // 500,000 us of processor time in 1,000,000 us gives 50; several busy threads can pass 100.
  const double cpu_percent =
      now > last_us ? 100.0 * double(cpu - last_cpu_us) / double(now - last_us) : 0;
  const std::string line =
      pace_line(frames_total - last_frames, pictures_total - last_pictures, cpu_percent);
  std::fprintf(stderr, "%s\n", line.c_str());
  last_frames = frames_total;
  last_pictures = pictures_total;
  last_us = now;
  last_cpu_us = cpu;
  // The next second from the one due, so that the lines keep their beat.
  next_us += 1'000'000;
  if (next_us <= now) next_us = now + 1'000'000;
}

}  // namespace frontend
