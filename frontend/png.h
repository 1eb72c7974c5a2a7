// Writing frames as PNG files.
#pragma once

#include <string>

#include "pc/host.h"

namespace frontend {

// Writes `frame` as an 8-bit RGB PNG. The file appears whole or not at all
// (written beside it, then renamed). On failure `error` says why.
bool write_png(const std::string& path, const pc::Frame& frame, std::string& error);

}  // namespace frontend
