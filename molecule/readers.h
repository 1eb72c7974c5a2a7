// The two molecule file readers. Both open `name` relative to the current
// directory, report a rejection on the red status line and return false.
#pragma once

#include <string_view>

namespace molecule {

bool lies_ein_mol(std::string_view name);
bool lies_ein_dat(std::string_view name);

}  // namespace molecule
