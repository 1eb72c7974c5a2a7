// The colour table's ports (3C6h-3C9h), as the port dispatch hands them on.
#pragma once

#include <cstdint>

namespace pc::vga {

uint8_t dac_read(uint16_t port);
void dac_write(uint16_t port, uint8_t value);

}  // namespace pc::vga
