// The 8x16 code page 437 font of the text mode (made at build time from a
// console font). Row 0 is the top; bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

namespace pc::vga {

extern const uint8_t font8x16[256][16];

}  // namespace pc::vga
