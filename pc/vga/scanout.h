// What the adapter shows: the text screen through the 8x16 font, or a
// 256-colour mode from the display start through the colour table.
#pragma once

#include <cstdint>

#include "pc/host.h"

namespace pc::vga {

enum class ScreenKind : uint8_t { text, graphics };

struct ScreenInfo {
  ScreenKind kind = ScreenKind::text;
  int width = 640;   // pixels (640x400 in text mode)
  int height = 400;
  uint16_t bios_mode = 3;
};

ScreenInfo screen();
// Renders the visible screen into `frame` (resized to the screen's size).
// `blink_on`: the text cursor's blink phase.
void scanout(Frame& frame, bool blink_on = true);

// Direct looks into the adapter (tests, front ends).
const uint8_t* video_memory();
uint32_t video_memory_size();
uint32_t display_start();                 // byte address of the top left pixel
void dac_entry(uint8_t index, uint8_t rgb6[3]);  // 6-bit values

}  // namespace pc::vga
