#include "frontend/web/web_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontend/bell.h"
#include "frontend/keys.h"
#include "frontend/placement.h"
#include "frontend/web/page_js.h"
#include "frontend/wheel.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/vga/retrace.h"

namespace frontend::web {

namespace {

// As in the window: a poll that finds nothing lasts 1 ms. A program that
// idles in a polling loop, with neither input nor a look at the retrace for
// a second, costs next to nothing when its polls last longer (input still
// wakes them at once): here 25 ms, since every wake of the page costs more
// than a sleep of the desktop's. A program that paces itself by the retrace
// never gets a longer poll, which would make it miss retraces.
constexpr uint64_t idle_after_us = 1'000'000, idle_poll_us = 25'000;
// The longest the program may keep the browser from its turn when it runs
// behind the clock (then it never waits): about a display frame.
constexpr double yield_every_ms = 16;

constexpr int wait_code(pc::Wait kind) { return int(kind); }

}  // namespace

WebHost::WebHost(Scale scale) : scale(scale), start_ms(now_ms()), yielded_ms(start_ms) {}

uint64_t WebHost::now_us() { return uint64_t((now_ms() - start_ms) * 1000); }

void WebHost::push(Input in) { input.push_back(in); }

bool WebHost::deliver_input() {
  if (input.empty()) return false;
  batch.swap(input);
  for (const Input& in : batch) {
    switch (in.kind) {
      case Input::Kind::key: pc::keyboard::push(uint8_t(in.a), uint8_t(in.b)); break;
      case Input::Kind::move: pc::mouse::move(in.a, in.b); break;
      case Input::Kind::button: pc::mouse::set_button(pc::mouse::Button(in.a), in.b != 0); break;
      case Input::Kind::wheel: wheel_zoom(in.a); break;
      case Input::Kind::shot: screenshot(); break;
      case Input::Kind::files: rescan_wanted = true; break;
    }
  }
  inputs_taken += int(batch.size());
  batch.clear();
  input_us = now_us();
  return true;
}

// The menu reads its list again when the file type changes; two presses of
// its key "f" bring the same type back with the new files in the list. They
// are typed only where they mean that: in the menu, which polls the
// keyboard on the text screen (the manual, the editor and the red status
// line block for a key instead), with nothing typed ahead.
void WebHost::rescan_when_in_menu(pc::Wait kind) {
  if (!rescan_wanted || kind != pc::Wait::poll || pc::keyboard::waiting() > 0 ||
      pc::vga::screen().kind != pc::vga::ScreenKind::text)
    return;
  rescan_wanted = false;
  const Keystroke f = char_key('f');
  pc::keyboard::push(f.character, f.scan);
  pc::keyboard::push(f.character, f.scan);
}

void WebHost::wait(pc::Wait kind, uint64_t until_us) {
  const uint64_t started_us = now_us();
  if (kind == pc::Wait::retrace) retrace_us = started_us;
  if (kind == pc::Wait::poll && started_us - std::max(input_us, retrace_us) >= idle_after_us)
    until_us = std::max(until_us, started_us + idle_poll_us);
  tell_state(frame, pc::keyboard::waiting(), pc::vga::screen().kind == pc::vga::ScreenKind::text,
             wait_code(kind), inputs_taken, frames_drawn);
  bool came = false;
  for (;;) {
    came |= deliver_input();
    rescan_when_in_menu(kind);
    if (kind == pc::Wait::key && pc::keyboard::waiting() > 0) return;
    const uint64_t now = now_us();
    if (now >= until_us || (kind == pc::Wait::poll && came)) {
      // Behind the clock the program would never give the browser its
      // turn: it gets one at least every frame.
      if (now_ms() - yielded_ms >= yield_every_ms) {
        sleep_ms(0);
        yielded_ms = now_ms();
        deliver_input();
      }
      return;
    }
    sleep_ms(double(until_us - now) / 1000);
    yielded_ms = now_ms();
  }
}

void WebHost::pump() { deliver_input(); }

void WebHost::new_frame(uint64_t at_frame) {
  frame = at_frame;
  if (pc::vga::screen().kind == pc::vga::ScreenKind::graphics) {
    const uint32_t start_now = pc::vga::display_start();
    if (start_now != last_start) ++frames_drawn;
    last_start = start_now;
  }
  const bool blink_on = pc::vga::blink_on(at_frame);
  if (have_picture && pc::vga::picture_is(taken, blink_on)) return;
  pc::vga::take_picture(taken, blink_on);
  have_picture = true;
  // Taken in the off phase, it still shows all there is when nothing on
  // the screen blinks.
  blink_phase = blink_on || pc::vga::picture_is(taken, true);
  show(taken);
}

// The picture as RGBA bytes onto the canvas at its own size: a graphics
// picture straight through its colour table (as words, R in the lowest
// byte: WebAssembly is little-endian), a text screen through the font.
void WebHost::show(const pc::vga::Picture& picture) {
  const bool graphics = picture.kind == pc::vga::ScreenKind::graphics &&
                        picture.bytes.size() == size_t(picture.width) * picture.height;
  int w = picture.width, h = picture.height;
  if (graphics) {
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      const uint8_t* c = &picture.rgb[size_t(i) * 3];
      lut[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
    rgba.resize(size_t(w) * h * 4);
    uint32_t* out = reinterpret_cast<uint32_t*>(rgba.data());
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) out[i] = lut[picture.bytes[i]];
  } else {
    pc::vga::render(picture, rgb);
    w = rgb.width;
    h = rgb.height;
    rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
      rgba[i * 4] = rgb.rgb[i * 3];
      rgba[i * 4 + 1] = rgb.rgb[i * 3 + 1];
      rgba[i * 4 + 2] = rgb.rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
  }
  if (w <= 0 || h <= 0) return;
  show_picture(rgba.data(), w, h, frame, graphics || blink_phase);
  if (w != shown_w || h != shown_h) {
    shown_w = w;
    shown_h = h;
    relayout();
  }
}

void WebHost::relayout() {
  if (shown_w <= 0 || shown_h <= 0) return;
  int w = 0, h = 0;
  screen_area(w, h);
  const Placement p = place_picture(w, h, shown_w, shown_h, scale);
  place_canvas(p.place.x, p.place.y, p.place.w, p.place.h, p.kx, p.ky, p.smooth);
}

// Ctrl+F5 or the page's button: the shot picture (cursor shown, as in a
// script's shot) as a download, kaloskop-NNNN.png.
void WebHost::screenshot() {
  pc::Frame shot;
  pc::vga::scanout(shot, true);
  std::vector<uint8_t> bytes(size_t(shot.width) * shot.height * 4);
  for (size_t i = 0, n = size_t(shot.width) * shot.height; i < n; ++i) {
    bytes[i * 4] = shot.rgb[i * 3];
    bytes[i * 4 + 1] = shot.rgb[i * 3 + 1];
    bytes[i * 4 + 2] = shot.rgb[i * 3 + 2];
    bytes[i * 4 + 3] = 255;
  }
  char name[32];
  std::snprintf(name, sizeof name, "kaloskop-%04d.png", ++shots_taken);
  download_png(bytes.data(), shot.width, shot.height, name);
}

void WebHost::beep() {
  const int rate = audio_rate();
  if (rate <= 0) return;
  if (rate != bell_rate) {
    bell_rate = rate;
    bell = bell_tone(rate);
  }
  if (!bell.empty()) play_samples(bell.data(), int(bell.size()), rate);
}

// The screen the program ends on stays in the page, as the shot of its end
// shows it (the cursor drawn).
void WebHost::finish(int status) {
  pc::vga::take_picture(taken, true);
  have_picture = true;
  blink_phase = true;
  show(taken);
  tell_finished(status);
}

}  // namespace frontend::web
