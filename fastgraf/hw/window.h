// The 64 KB video window at A000h. It shows the bank selected last; the
// pointer is asked for again after every bank change.
#pragma once

#include <cstdint>

namespace fastgraf {

constexpr uint32_t window_bytes = 0x10000;

uint8_t* VideoWindow();

}  // namespace fastgraf
