// The processor's FLAGS register, as the chosen processor answers when it
// is loaded and read back (bits 12-15: an 8086 keeps them set, an 80286 in
// real mode keeps 12-14 clear, an 80386 stores what it is given).
#pragma once

#include <cstdint>

namespace pc::cpu {

uint16_t read_flags();
void write_flags(uint16_t value);

}  // namespace pc::cpu
