#include "pc/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "pc/dos/dirsearch.h"

namespace pc::dos {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

// Characters a DOS file name may hold besides letters and digits.
bool valid_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool valid_part(std::string_view part, size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  return std::all_of(part.begin(), part.end(), valid_char);
}

// The characters of a host name part as an alias takes them: upper case,
// blanks and dots left out, anything DOS cannot show as '_'.
std::string alias_part(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out += valid_char(c) ? upper(c) : '_';
  }
  return out;
}

// A short hash of the whole host name, so that an alias depends on the name
// alone and not on which other entries share the directory.
uint16_t name_hash(std::string_view host) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : host) {
    h ^= uint8_t(c);
    h *= 16777619u;
  }
  return uint16_t(h ^ (h >> 16));
}

// The n-th alias of a host name: the first letters of its name, four hex
// digits of its hash, "~n", and the first three characters of its extension.
std::string alias_of(std::string_view host, unsigned n) {
  const uint16_t hash = name_hash(host);
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  const size_t dot = host.rfind('.');
  std::string base = alias_part(host.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? "" : alias_part(host.substr(dot + 1));
  if (ext.size() > 3) ext.resize(3);
  static const char hex[] = "0123456789ABCDEF";
  std::string digits;
  for (int shift = 12; shift >= 0; shift -= 4) digits += hex[(hash >> shift) & 15];
  const std::string tail = digits + "~" + std::to_string(n);
  std::string alias = base.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail;
  if (alias.size() > 8) alias.erase(0, alias.size() - 8);
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

// The aliases handed out so far, per host directory: an alias once given
// stays with its entry while the machine runs, even when an entry that
// would sort before it with the same alias appears later.
struct DirAliases {
  std::map<std::string, std::string> by_host;   // host name -> alias
  std::map<std::string, std::string> by_alias;  // alias -> host name
};
std::map<std::string, DirAliases> handed_out;

std::string dir_key(const std::string& host_dir) {
  std::string key = host_dir;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// One part of a name in the 11-character form DOS compares: blanks after
// the name, `*` turned into `?` to the end of the part.
void fcb_part(std::string_view part, char* out, size_t width) {
  size_t i = 0;
  for (char c : part) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) out[i++] = '?';
      break;
    }
    out[i++] = upper(c);
  }
  while (i < width) out[i++] = ' ';
}

void fcb_form(std::string_view name, char out[11]) {
  const size_t dot = name == "." || name == ".." ? std::string_view::npos : name.find('.');
  if (dot == std::string_view::npos) {
    fcb_part(name, out, 8);
    fcb_part("", out + 8, 3);
  } else {
    fcb_part(name.substr(0, dot), out, 8);
    fcb_part(name.substr(dot + 1), out + 8, 3);
  }
}

}  // namespace

void forget_aliases() { handed_out.clear(); }

bool valid_83(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return valid_part(name, 8);
  return valid_part(name.substr(0, dot), 8) && valid_part(name.substr(dot + 1), 3);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string join_host(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool read_only(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0 || access(host_path.c_str(), W_OK) != 0;
}

std::vector<Entry> list_directory(const std::string& host_dir) {
  std::vector<Entry> entries;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* d = readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string path = join_host(host_dir, name);
    if (stat(path.c_str(), &st) != 0) continue;  // a dangling link
    Entry e;
    e.host = std::string(name);
    if (S_ISDIR(st.st_mode)) {
      e.is_dir = true;
      e.attr = attr_directory;
    } else if (S_ISREG(st.st_mode)) {
      e.attr = attr_archive;
      e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    } else {
      continue;  // devices, pipes and sockets are no DOS files
    }
    if (name.front() == '.') e.attr |= attr_hidden;
    if (!e.is_dir && read_only(path)) e.attr |= attr_read_only;
    entries.push_back(std::move(e));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.host < b.host; });

  // Valid 8.3 names keep their spelling, the first of names equal but for
  // case in host order; the real name of an entry always wins over an alias.
  std::set<std::string> taken;
  std::vector<bool> needs_alias(entries.size(), true);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!valid_83(entries[i].host)) continue;
    if (taken.insert(upper(entries[i].host)).second) {
      needs_alias[i] = false;
      entries[i].dos = entries[i].host;
    }
  }
  DirAliases& given = handed_out[dir_key(host_dir)];
  auto free_for = [&](const std::string& alias, const std::string& host) {
    if (taken.count(alias)) return false;
    const auto owner = given.by_alias.find(alias);
    return owner == given.by_alias.end() || owner->second == host;
  };
  // Aliases handed out before are kept first, so that a newcomer never
  // takes one; the newcomers then get theirs in host order.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!needs_alias[i]) continue;
    const auto known = given.by_host.find(entries[i].host);
    if (known == given.by_host.end() || !free_for(known->second, entries[i].host)) continue;
    entries[i].dos = known->second;
    taken.insert(known->second);
    needs_alias[i] = false;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!needs_alias[i]) continue;
    const std::string& host = entries[i].host;
    std::string alias;
    for (unsigned n = 1;; ++n) {
      alias = alias_of(host, n);
      if (free_for(alias, host)) break;
    }
    const auto old = given.by_host.find(host);
    if (old != given.by_host.end()) given.by_alias.erase(old->second);
    given.by_host[host] = alias;
    given.by_alias[alias] = host;
    taken.insert(alias);
    entries[i].dos = alias;
  }
  return entries;
}

std::optional<Entry> find_entry(const std::string& host_dir, std::string_view component) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  const std::vector<Entry> entries = list_directory(host_dir);
  for (const Entry& e : entries)
    if (e.host == component) return e;
  for (const Entry& e : entries)
    if (same_name(e.dos, component)) return e;
  for (const Entry& e : entries)
    if (same_name(e.host, component)) return e;
  return std::nullopt;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  char p[11], n[11];
  fcb_form(pattern, p);
  fcb_form(name, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace pc::dos
