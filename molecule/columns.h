// Fixed-column access to the lines of the text input files.
#pragma once

#include <string_view>

namespace molecule {

// Columns `first` to `last` of `line`, counted from 1 and inclusive; shorter
// (or empty) when the line ends before `last`.
inline std::string_view columns(std::string_view line, size_t first, size_t last) {
  if (first < 1 || first > line.size() || last < first) return {};
  return line.substr(first - 1, last - first + 1);
}

}  // namespace molecule
