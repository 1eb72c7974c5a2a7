// The 64 KB video window at A000h:0000h. The pointer shows the bank that is
// selected now; a program asks for it again after every bank change. A bank
// outside video memory shows a scratch area (writes are lost, reads FFh), so
// no access ever lands outside video memory.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr uint32_t window_size = 0x10000;

uint8_t* video_window();

}  // namespace pc::vga
