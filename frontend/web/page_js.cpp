/*
 * Carries calls between the C++ host and the page's script. Each function in the namespace calls
 * its js_ counterpart, which turns addresses into views or strings and passes them to a method of
 * Module.page, so that object must be set up before the first call. The exception is now_ms, which
 * asks Emscripten directly.
 */
#include "frontend/web/page_js.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

// Each piece hands over to the page's script (page.js), which keeps its
// state in Module.page.

EM_JS(void, js_show_picture,
      (const uint8_t* rgba, int width, int height, double frame, bool blink_on), {
        Module.page.showPicture(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                frame, blink_on);
      });

EM_JS(void, js_place_canvas, (int x, int y, int w, int h, int kx, int ky, bool smooth),
      { Module.page.placeCanvas(x, y, w, h, kx, ky, smooth); });

EM_JS(int, js_screen_area_width, (), { return Module.page.areaWidth(); });
EM_JS(int, js_screen_area_height, (), { return Module.page.areaHeight(); });

// The C++ caller is suspended until the promise settles, so the browser can run other work, input
// handlers included, in the meantime.
EM_ASYNC_JS(void, js_sleep, (double ms), { await Module.page.sleep(ms); });

EM_JS(int, js_audio_rate, (), { return Module.page.audioRate(); });
// HEAP16 is indexed in 16-bit units, so the byte address is halved: address 1000 is index 500. The
// view is not a copy and shows whatever the memory holds later.
EM_JS(void, js_play_samples, (const int16_t* samples, int count, int rate),
      { Module.page.playSamples(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate); });

// slice makes a copy, unlike the subarray used for showing a picture, so the caller may free its
// pixels as soon as this returns.
EM_JS(void, js_download_png, (const uint8_t* rgba, int width, int height, const char* name), {
  Module.page.downloadPng(HEAPU8.slice(rgba, rgba + width * height * 4), width, height,
                          UTF8ToString(name));
});

// Returns a string allocated with _malloc, which the caller must free. The extra byte is for the
// closing zero, which lengthBytesUTF8 does not count.
EM_JS(char*, js_query_pairs, (), {
  const text = Module.page.queryPairs();
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});

EM_JS(void, js_restore_saved_files, (const char* folder),
      { Module.page.restoreSavedFiles(UTF8ToString(folder)); });

EM_JS(void, js_tell_state,
      (double frame, int keys_waiting, bool text_mode, int wait_kind, int inputs, int drawn),
      { Module.page.tellState(frame, keys_waiting, text_mode, wait_kind, inputs, drawn); });

EM_JS(void, js_tell_finished, (int status), { Module.page.finished(status); });

namespace frontend::web {

void show_picture(const uint8_t* rgba, int width, int height, uint64_t frame, bool blink_on) {
  // The frame crosses to JavaScript as a double, exact up to 2^53.
  js_show_picture(rgba, width, height, double(frame), blink_on);
}

void place_canvas(int x, int y, int w, int h, int kx, int ky, bool smooth) {
  js_place_canvas(x, y, w, h, kx, ky, smooth);
}

void screen_area(int& width, int& height) {
  width = js_screen_area_width();
  height = js_screen_area_height();
}

void sleep_ms(double ms) { js_sleep(ms); }

double now_ms() { return emscripten_get_now(); }

int audio_rate() { return js_audio_rate(); }

void play_samples(const int16_t* samples, int count, int rate) {
  js_play_samples(samples, count, rate);
}

void download_png(const uint8_t* rgba, int width, int height, const std::string& name) {
  js_download_png(rgba, width, height, name.c_str());
}

std::string query_pairs() {
  // Takes ownership of the allocated text, so it is freed once the return value has been copied
  // from it.
  std::unique_ptr<char, decltype(&std::free)> text(js_query_pairs(), &std::free);
  return text.get();
}

void restore_saved_files(const std::string& folder) { js_restore_saved_files(folder.c_str()); }

void tell_state(uint64_t frame, int keys_waiting, bool text_mode, int wait_kind, int inputs,
                int frames_drawn) {
  js_tell_state(double(frame), keys_waiting, text_mode, wait_kind, inputs, frames_drawn);
}

void tell_finished(int status) { js_tell_finished(status); }

}  // namespace frontend::web
