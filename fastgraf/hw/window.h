// The 64 KB video window at A000h. It shows the bank selected last; the
// pointer is asked for again after every bank change. Inline: the
// primitives ask for it at every bank they enter.
#pragma once

#include <cstdint>

#include "pc/vga/window.h"

namespace fastgraf {

constexpr uint32_t window_bytes = 0x10000;

inline uint8_t* VideoWindow() { return pc::vga::video_window(); }

}  // namespace fastgraf
