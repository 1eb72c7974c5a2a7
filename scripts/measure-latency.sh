#!/usr/bin/env bash
# Measures key-to-screen time in the window (on Xvfb): in the view of a
# molecule, at each of the four resolutions the options key `r` offers, the
# time from a keystroke (cursor left: the model turns one step) to the first
# change of the window's picture on the X server, KEYS times each (20 unless
# given). Prints the median and the worst, in milliseconds and in frames of
# the display (1/70 s). The virtual desktop is SCREEN (1024x768 unless
# set); the window opens at the largest multiple of 640x480 that fits nine
# tenths of it. Usage: [SCREEN=WxH] scripts/measure-latency.sh [BUILD_DIR] [KEYS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
keys=${2:-20}
home=$build/home
[ -x "$home/kaloskop" ] || { echo "no $home/kaloskop: build first" >&2; exit 1; }
for tool in Xvfb xdotool identify cc; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
xtst=$(ls /usr/lib/*/libXtst.so.6 /usr/lib/libXtst.so.6 2>/dev/null | head -1 || true)
[ -n "$xtst" ] || { echo "libXtst is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/ksXXXXXX)
xvfb=
cleanup() {
  [ -n "${viewer:-}" ] && kill "$viewer" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$home/kaloskop" "$home"/KALOSKOP.* "$home/CAFFEINE.DAT" "$work/"

# The stopwatch: sends the key through the XTest extension and watches the
# window's picture on the server until it changes.
cat > "$work/stopwatch.c" <<'C'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int XTestFakeKeyEvent(Display*, unsigned int, Bool, unsigned long);

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* A band across the middle of the window, where the model is: cheap to
   read, so the watch looks often. */
static XImage* grab(Display* d, Window w, int width, int height) {
  const int band = height / 8;
  return XGetImage(d, w, 0, (height - band) / 2, width, band, AllPlanes, ZPixmap);
}

static int same(XImage* a, XImage* b) {
  return a->bytes_per_line == b->bytes_per_line && a->height == b->height &&
         memcmp(a->data, b->data, (size_t)a->bytes_per_line * a->height) == 0;
}

/* stopwatch WINDOW KEYS: one line per key, the milliseconds to the change. */
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = strtoul(argv[1], NULL, 0);
  int keys = atoi(argv[2]);
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  KeyCode left = XKeysymToKeycode(d, XK_Left);
  for (int i = 0; i < keys; ++i) {
    usleep(250000 + (i % 7) * 1913);  /* settle; a start at varying places of a frame */
    XImage* before = grab(d, w, a.width, a.height);
    double t0 = now_ms();
    XTestFakeKeyEvent(d, left, True, 0);
    XTestFakeKeyEvent(d, left, False, 0);
    XFlush(d);
    double t1 = -1;
    while (now_ms() - t0 < 2000) {
      XImage* after = grab(d, w, a.width, a.height);
      int changed = !same(before, after);
      XDestroyImage(after);
      if (changed) {
        t1 = now_ms();
        break;
      }
    }
    XDestroyImage(before);
    printf("%.2f\n", t1 < 0 ? 2000.0 : t1 - t0);
    fflush(stdout);
  }
  XCloseDisplay(d);
  return 0;
}
C
cc -O2 -o "$work/stopwatch" "$work/stopwatch.c" -lX11 "$xtst"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display

echo "key-to-screen time in the view, $keys keys each, desktop ${SCREEN:-1024x768} (1 frame = 14.3 ms)"
for presses in 0 1 2 3; do
  (cd "$work" && KALOSKOP_DISPLAY=window KALOSKOP_SHOTS="$work" ./kaloskop >/dev/null 2>"$work/err.txt") &
  viewer=$!
  window=$(timeout 10 xdotool search --sync --name '^Kaloskop' | head -1)
  sleep 1.5  # past the adapter report
  xdotool windowfocus --sync "$window"
  for ((i = 0; i < presses; ++i)); do xdotool type --delay 100 r; done
  sleep 0.3
  xdotool key Return
  sleep 1.5
  rm -f "$work"/kaloskop-*.png
  xdotool key ctrl+F5
  sleep 0.5
  size=$(identify -format '%wx%h' "$work"/kaloskop-0001.png 2>/dev/null || echo "?")
  "$work/stopwatch" "$window" "$keys" > "$work/times.txt"
  xdotool key Escape
  sleep 0.5
  xdotool key ctrl+q
  wait "$viewer" || true
  viewer=
  sort -n "$work/times.txt" | awk -v size="$size" '
    { t[NR] = $1 }
    END {
      median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%-8s median %6.1f ms (%.1f frames), worst %6.1f ms (%.1f frames)\n",
             size, median, median * 70 / 1000, t[NR], t[NR] * 70 / 1000
    }'
done
