// The element table file "kaloskop.tab".
#pragma once

namespace molecule {

void read_perisys();  // allocates and fills `element` (halts on I/O errors)
void free_perisys();  // releases `element`

}  // namespace molecule
