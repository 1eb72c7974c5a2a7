#!/bin/sh
# Measures the share of one processor core that the viewer takes while it
# sits idle on its main menu in the window, under a virtual X server.
#
#   scripts/measure-idle-cpu.sh [SECONDS] [PROGRAM]
#
# SECONDS defaults to 10; PROGRAM to build/home/kaloskop. Needs Xvfb.
set -eu

seconds=${1:-10}
program=${2:-build/home/kaloskop}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }

# A free display number.
n=80
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done

Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "${stats:-}"
}
trap cleanup EXIT INT TERM

tries=0
until [ -e "/tmp/.X11-unix/X$n" ]; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { echo "the virtual X server did not start" >&2; exit 1; }
  sleep 0.05
done

stats=$(mktemp)
DISPLAY=":$n" KALOSKOP_DISPLAY=window KALOSKOP_STATS=1 "$program" >/dev/null 2>"$stats" &
program_pid=$!

# utime + stime in clock ticks (fields 14 and 15, counted after the name,
# which is in parentheses and may hold blanks).
cpu_ticks() {
  sed 's/^.*) //' "/proc/$program_pid/stat" | awk '{ print $12 + $13 }'
}

sleep 3  # start-up: the adapter report and the pause before the menu
[ -e "/proc/$program_pid/stat" ] || { echo "the program ended early" >&2; exit 1; }
start=$(cpu_ticks)
from=$(wc -l < "$stats")
sleep "$seconds"
end=$(cpu_ticks)
to=$(wc -l < "$stats")
hz=$(getconf CLK_TCK)

# The frames drawn and pictures shown a second meanwhile (KALOSKOP_STATS).
pace=$(awk -v from="$from" -v to="$to" 'NR > from && NR <= to && /frames,/ {
  n++; f += $2; p += $4 } END { if (n) printf "%.1f %.1f", f / n, p / n; else print "? ?" }' "$stats")
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v pace="$pace" \
  'BEGIN { split(pace, fp, " ")
    printf "idle menu in the window: %.1f%% of one core over %d s (%d ticks of 1/%d s), %s frames/s drawn, %s pictures/s shown\n", 100 * t / hz / s, s, t, hz, fp[1], fp[2] }'
