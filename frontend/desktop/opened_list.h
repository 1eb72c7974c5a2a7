// OPENED.LST, the record a folder of converted files keeps: each source
// file as it was when converted (size, times, content hash) and the files
// it gave. A record that does not read whole counts as none, and then the
// sources are converted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontend::desktop {

constexpr const char* opened_list_name = "OPENED.LST";  // the menu never lists it

// What a source file was when it was converted.
struct SourceStamp {
  std::string path;  // absolute
  uint64_t size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;  // ctime: a change of access counts too
  uint64_t hash = 0;
  bool operator==(const SourceStamp&) const = default;
};

// One file the folder holds, and which source gave it.
struct OpenedFile {
  size_t source = 0;
  std::string file;  // NAME.MOL or NAME.DAT
  bool operator==(const OpenedFile&) const = default;
};

struct OpenedList {
  std::vector<SourceStamp> sources;
  std::vector<OpenedFile> files;
  bool operator==(const OpenedList&) const = default;
};

// False (and `list` to be ignored) for anything but a whole record whose
// files are names of the folder itself.
bool parse_opened_list(std::string_view text, OpenedList& list);
std::string format_opened_list(const OpenedList& list);

// An 8.3 name of the viewer's formats (upper case, no folder).
bool own_file_name(std::string_view file);

}  // namespace frontend::desktop
