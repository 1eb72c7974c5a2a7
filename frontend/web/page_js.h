// The page's side of the web host: small pieces of JavaScript that the
// host calls (the canvas, the bell, sleeping in the browser's event loop,
// downloads, the saved files), kept apart from the host's logic.
#pragma once

#include <cstdint>
#include <string>

namespace frontend::web {

// Shows a width x height picture of RGBA bytes on the screen canvas (at the
// picture's own size) and counts it among the pictures shown; `frame` is
// the display frame it belongs to, `blink_on` the phase of the text
// cursor and blinking text it was taken in.
void show_picture(const uint8_t* rgba, int width, int height, uint64_t frame, bool blink_on);
// Places the screen canvas in the page: enlarged by kx, ky to whole pixel
// blocks, then to w x h at x, y (CSS pixels times the device ratio), with a
// smooth last step when `smooth`.
void place_canvas(int x, int y, int w, int h, int kx, int ky, bool smooth);
// The size of the area the picture may fill, in device pixels.
void screen_area(int& width, int& height);

// Lets the browser run until `ms` have passed or input wakes the program:
// a timer for 5 ms or more, the message port for less (a timer set from a
// timer waits at least 4 ms).
void sleep_ms(double ms);
// Milliseconds on the page's clock.
double now_ms();

// The sample rate of the page's audio output, 0 when it has none (yet:
// browsers allow sound only after the user touched the page).
int audio_rate();
// Plays 16-bit mono samples at `rate`.
void play_samples(const int16_t* samples, int count, int rate);

// A PNG of the picture of RGBA bytes offered as a download under `name`.
void download_png(const uint8_t* rgba, int width, int height, const std::string& name);

// The page's address query as lines of "name=value", decoded.
std::string query_pairs();

// The files kept from earlier visits put back into `folder`, and every file
// the program or the page writes there kept from now on.
void restore_saved_files(const std::string& folder);

// For the page and its tests: the program's state at each wait (the
// display frame, the keystrokes buffered, the screen's kind, what the
// program waits for, how many inputs of the page the PC has taken, and how
// many pages the program turned in graphics modes).
void tell_state(uint64_t frame, int keys_waiting, bool text_mode, int wait_kind, int inputs,
                int frames_drawn);
// The program ended with `status`.
void tell_finished(int status);

}  // namespace frontend::web
