#!/usr/bin/env bash
# Measures the CPU share of the viewing loop in the window (on Xvfb): a
# molecule of 1000 atoms and 1000 bonds turning at the display's 70 frames a
# second, 6 seconds at each of the four resolutions the options key `r`
# offers, with the frames drawn and pictures shown a second (KALOSKOP_STATS)
# and the resident size, then the resident size of `kaloskop FILE` in its
# view. The CPU share is split into the program's thread, which draws, and
# the window's display thread, which scales and shows the pictures. The
# virtual desktop is SCREEN (1024x768 unless set). KEEP_MODEL=FILE keeps a
# copy of the molecule turned, for bench_frame --window-model=FILE.
# Usage: [SCREEN=WxH] [KEEP_MODEL=FILE] scripts/measure-view-cpu.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${1:-build}
home=$build/home
[ -x "$home/kaloskop" ] || { echo "no $home/kaloskop: build first" >&2; exit 1; }
[ -x "$build/tools/molconv/molconv" ] || { echo "no molconv in $build" >&2; exit 1; }

work=$(mktemp -d /tmp/ksXXXXXX)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$home/kaloskop" "$home"/KALOSKOP.* "$work/"

# 1000 atoms in a ball, a chain of 999 bonds and one bond closing it.
awk 'BEGIN {
  srand(1); n = 1000
  printf "%5d ATOMS, %5d BONDS,     0 CHARGES\n", n, n
  for (i = 1; i <= n; i++) {
    do { x = rand()*2-1; y = rand()*2-1; z = rand()*2-1 } while (x*x+y*y+z*z > 1)
    printf "%5d C3   %9.4f %9.4f %9.4f     0.0000\n", i, 14*x, 14*y, 14*z
  }
  for (i = 1; i < n; i++) printf "%5d %5d %5d  SINGLE\n", i, i, i+1
  printf "%5d %5d %5d  SINGLE\n", n, n, 1
}' > "$work/big.alc"
"$build/tools/molconv/molconv" --to dat --name BIG1000 --force --into "$work" "$work/big.alc" >/dev/null
rm "$work/big.alc"
[ -z "${KEEP_MODEL:-}" ] || cp "$work/BIG1000.DAT" "$KEEP_MODEL"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# The display thread's (named kaloskop-window) CPU ticks; the rest is the
# program's own thread, which draws.
window_ticks() {
  local t
  for t in /proc/"$1"/task/*; do
    [ "$(cat "$t/comm" 2>/dev/null)" = kaloskop-window ] && sed 's/^.*) //' "$t/stat" |
      awk '{ print $12 + $13 }' && return
  done
  echo 0
}

echo "viewing loop, 1000 atoms turning at 70 fps, desktop ${SCREEN:-1024x768}:"
# The options key r steps through the four resolutions, from the default on.
for presses in 0 1 2 3; do
  {
    echo "wait 1500"
    for ((i = 0; i < presses; ++i)); do echo "key r"; echo "wait 100"; done
    printf 'key enter\nwait 1000\nshot view\nkey 7\nwait 10000\nkey esc\nwait 500\nkey ctrl-q\n'
  } > "$work/view.script"
  (cd "$work" && DISPLAY=$display KALOSKOP_DISPLAY=window KALOSKOP_SCRIPT="$work/view.script" \
     KALOSKOP_SHOTS="$work" KALOSKOP_STATS=1 exec ./kaloskop >/dev/null 2>"$work/stats.txt") &
  pid=$!
  sleep 4  # into the view, turning
  t0=$(date +%s.%N); c0=$(cpu_ticks "$pid"); w0=$(window_ticks "$pid"); s0=$(wc -l < "$work/stats.txt")
  sleep 6
  t1=$(date +%s.%N); c1=$(cpu_ticks "$pid"); w1=$(window_ticks "$pid"); s1=$(wc -l < "$work/stats.txt")
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  wait "$pid" || true
  size=$(identify -format '%wx%h' "$work/view.png" 2>/dev/null || echo "?")
  rm -f "$work/view.png"
  # The frames and pictures of the seconds reported while measuring.
  pace=$(awk -v from="$s0" -v to="$s1" 'NR > from && NR <= to && /frames,/ {
    n++; f += $2; p += $4 } END { if (n) printf "%.1f %.1f", f / n, p / n; else print "? ?" }' \
    "$work/stats.txt")
  awk -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v t0="$t0" -v t1="$t1" -v hz="$clock_ticks" \
      -v size="$size" -v pace="$pace" -v rss="$rss" 'BEGIN {
    cpu = (c1 - c0) / hz; window = (w1 - w0) / hz; wall = t1 - t0; split(pace, fp, " ")
    printf "  %-8s %.2f s CPU in %.2f s: %.1f%% of one core (drawing %.1f%%, window %.1f%%), %s frames/s drawn, %s pictures/s shown, %.0f MB resident\n",
      size, cpu, wall, 100 * cpu / wall, 100 * (cpu - window) / wall, 100 * window / wall,
      fp[1], fp[2], rss / 1024
  }'
done

# A start with a file of another format (converted apart, so the converter's
# library stays out of the viewer): its view, turning, and its resident size.
mkdir -p "$work/user"
printf 'wait 3000\nkey 7\nwait 3000\nkey esc\nwait 500\nkey ctrl-q\n' > "$work/file.script"
(cd "$work" && DISPLAY=$display KALOSKOP_DISPLAY=window KALOSKOP_SCRIPT="$work/file.script" \
   HOME="$work/user" XDG_DATA_HOME="$work/user/data" XDG_CACHE_HOME="$work/user/cache" \
   exec ./kaloskop "$repo/data/molecules/cytochrome-d1crj.pdb" >/dev/null 2>&1) &
pid=$!
sleep 5
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
wait "$pid" || true
awk -v rss="$rss" 'BEGIN { printf "  kaloskop FILE (the cytochrome, a PDB file): %.0f MB resident\n", rss / 1024 }'
