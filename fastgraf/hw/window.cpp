/*
 * Asks pc::vga for the window pointer on each call, caching nothing.
 */
#include "fastgraf/hw/window.h"

#include "pc/vga/window.h"

namespace fastgraf {

uint8_t* VideoWindow() { return pc::vga::video_window(); }

}  // namespace fastgraf
