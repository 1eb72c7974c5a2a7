// The element table file "kaloskop.tab".
#pragma once

#include <string_view>

namespace molecule {

void read_perisys();  // allocates and fills `element` (halts on I/O errors)
void free_perisys();  // releases `element`

// The entry (1..maxele) an atom's element name finds, 0 when none: a
// "*.mol" name upper-cased against the entries' names, a "*.dat" name (one
// letter padded with a blank) against their symbols. An empty name finds
// nothing, and an entry whose colour is 255 counts as no match.
int element_entry(std::string_view name, bool dat);

}  // namespace molecule
