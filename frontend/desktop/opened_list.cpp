/*
 * Writes the record of converted files as text and reads it back, stopping at the first line that
 * does not fit. File lines name their source by its index, so the sources must come before them.
 * The list is filled while reading, so after a false return it may hold part of a record.
 */
#include "frontend/desktop/opened_list.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace frontend::desktop {

namespace {
constexpr std::string_view first_line = "kaloskop opened 1";
}

bool own_file_name(std::string_view file) {
  const size_t dot = file.find('.');
  // MOLECULE.DAT passes with its dot at 8, .MOL fails with it at 0. The extension runs from the
  // first dot, so A.B.MOL fails too.
  if (dot == 0 || dot > 8 || dot == std::string_view::npos) return false;
  const std::string_view ext = file.substr(dot);
  if (ext != ".MOL" && ext != ".DAT") return false;
  return std::all_of(file.begin(), file.begin() + long(dot), [](char c) {
    return std::isupper(uint8_t(c)) || std::isdigit(uint8_t(c)) || c == '_';
  });
}

bool parse_opened_list(std::string_view text, OpenedList& list) {
  list = OpenedList{};
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != first_line) return false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "source") {
      SourceStamp s;
      words >> s.size >> s.mtime_ns >> s.ctime_ns >> std::hex >> s.hash >> std::dec;
      // Takes the one space after the hash, so that the path keeps its own spaces.
      if (!words || words.get() != ' ') return false;
      std::getline(words, s.path);
      if (s.path.empty() || s.path.front() != '/') return false;
      list.sources.push_back(s);
    } else if (kind == "file") {
      OpenedFile f;
      words >> f.source >> f.file;
      // With two sources read so far, 0 and 1 pass and 2 fails.
      if (!words || f.source >= list.sources.size() || !own_file_name(f.file)) return false;
      list.files.push_back(f);
    } else {
      return false;
    }
  }
  return true;
}

std::string format_opened_list(const OpenedList& list) {
  std::string text = std::string(first_line) + "\n";
  char numbers[128];
  for (const SourceStamp& s : list.sources) {
    // At most 87 characters and the closing null, so 128 hold them.
    std::snprintf(numbers, sizeof numbers,
                  "source %" PRIu64 " %" PRId64 " %" PRId64 " %016" PRIx64 " ", s.size, s.mtime_ns,
                  s.ctime_ns, s.hash);
    text += numbers + s.path + "\n";
  }
  for (const OpenedFile& f : list.files)
    text += "file " + std::to_string(f.source) + " " + f.file + "\n";
  return text;
}

}  // namespace frontend::desktop
