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
}
trap cleanup EXIT INT TERM

tries=0
until [ -e "/tmp/.X11-unix/X$n" ]; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { echo "the virtual X server did not start" >&2; exit 1; }
  sleep 0.05
done

DISPLAY=":$n" KALOSKOP_DISPLAY=window "$program" >/dev/null 2>&1 &
program_pid=$!

# utime + stime in clock ticks (fields 14 and 15, counted after the name,
# which is in parentheses and may hold blanks).
cpu_ticks() {
  sed 's/^.*) //' "/proc/$program_pid/stat" | awk '{ print $12 + $13 }'
}

sleep 3  # start-up: the adapter report and the pause before the menu
[ -e "/proc/$program_pid/stat" ] || { echo "the program ended early" >&2; exit 1; }
start=$(cpu_ticks)
sleep "$seconds"
end=$(cpu_ticks)
hz=$(getconf CLK_TCK)

awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle menu in the window: %.1f%% of one core over %d s (%d ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz }'
