/*
 * Answers a DOS directory search from a snapshot. find_first resolves the directory, filters its
 * listing into the parallel vectors of the SearchRec and hands out the first match. find_next only
 * steps through those vectors, so host changes between calls do not show, and find_first must have
 * filled the record before.
 */
#include "pc/dos/dirsearch.h"

#include "pc/dos/files.h"
#include "pc/dos/names.h"
#include "pc/dos/paths.h"

namespace pc::dos {

namespace {

constexpr uint16_t no_more_files = 18;

void take_next(SearchRec& rec) {
  rec.name = rec.matches[rec.next];
  rec.attr = rec.attrs[rec.next];
  rec.size = rec.sizes[rec.next];
  ++rec.next;
}

}  // namespace

// Hidden, system and directory entries are found only when the mask asks
// for them; read-only and archive entries always, as DOS searches do.
uint16_t find_first(std::string_view pattern, uint8_t attr_mask, SearchRec& rec) {
  rec = SearchRec{};
  pattern = pattern.substr(0, pattern.find('\0'));
  size_t cut = pattern.find_last_of("\\/");
  // With no separator, a drive prefix still ends the directory part: "C:*.TXT" cuts at 1, giving
  // "C:" (the current directory) and "*.TXT".
  if (cut == std::string_view::npos) cut = pattern.size() >= 2 && pattern[1] == ':' ? 1 : cut;
  const std::string_view dir_part =
      cut == std::string_view::npos ? std::string_view(".") : pattern.substr(0, cut + 1);
  const std::string_view name_pattern =
      cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);

  const Resolved dir = resolve(dir_part);
  if (dir.error) return dir.error;
  if (!dir.exists || !dir.is_dir) return path_not_found;
  if (name_pattern.empty()) return no_more_files;

  const uint8_t hidden_kinds = attr_hidden | attr_system | attr_directory;
  auto add = [&](const std::string& name, uint8_t attr, uint32_t bytes) {
    // Attributes 12h against mask 10h leave 02h, a hidden bit the mask did not ask for, so the
    // entry is skipped.
    if ((attr & hidden_kinds & ~attr_mask) != 0) return;
    if (!wildcard_match(name_pattern, name)) return;
    rec.matches.push_back(name);
    rec.attrs.push_back(attr);
    rec.sizes.push_back(bytes);
  };
  if (dir.host != "/") {
    add(".", attr_directory, 0);
    add("..", attr_directory, 0);
  }
  for (const Entry& e : list_directory(dir.host)) add(e.dos, e.attr, e.size);

  if (rec.matches.empty()) return no_more_files;
  take_next(rec);
  return ok;
}

uint16_t find_next(SearchRec& rec) {
  if (rec.next >= rec.matches.size()) return no_more_files;
  take_next(rec);
  return ok;
}

}  // namespace pc::dos
