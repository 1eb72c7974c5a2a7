// The graphics adapter as a device: power-on with the machine's settings.
#pragma once

#include "pc/settings.h"

namespace pc::vga {

void power_on(const Settings& settings);  // fresh registers, memory, BIOS state; text mode 3
void power_off();

}  // namespace pc::vga
