// DOS paths on the host: the current drive and directory, and the host
// path a DOS path names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::dos {

struct Resolved {
  uint16_t error = 0;  // 0, or 3 when a directory on the way is missing
  std::string host;    // host path of the named entry (absent or not)
  bool exists = false;
  bool is_dir = false;
  bool names_dir = false;  // the path ends in a separator, ".", ".." or the drive
};

// Resolves against the current directory: drive letter (only C:, the host
// root), `\` or `/`, `.` and `..`, names without regard to case, aliases.
Resolved resolve(std::string_view dos_path);

const std::string& current_host_dir();
void set_current_host_dir(std::string host_dir);
void reset_current_dir();  // the host's current directory

}  // namespace pc::dos
