// The 64 KB video window at A000h:0000h. The pointer shows the bank that is
// selected now; a program asks for it again after every bank change. A bank
// outside video memory shows a scratch area (writes are lost, reads FFh), so
// no access ever lands outside video memory.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr uint32_t window_size = 0x10000;

// What the window shows now, and whether some of it lies outside video
// memory, so that what is there must read FFh again each time the window is
// asked for. Kept together: every window request reads both. Set by the
// bank registers and the VESA window function only.
struct WindowState {
  uint8_t* ptr;
  bool part_absent;
};
extern WindowState the_window;
uint8_t* refilled_window();

// Inline, so that asking for a window inside memory costs no more than a
// test and a load.
inline uint8_t* video_window() {
  if (the_window.part_absent) [[unlikely]]
    return refilled_window();
  return the_window.ptr;
}

}  // namespace pc::vga
