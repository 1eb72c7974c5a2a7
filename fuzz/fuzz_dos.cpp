// DOS paths and short names: a fuzzed set of host names made in a fresh
// directory, then fuzzed DOS paths resolved, opened, searched and entered.
//
// Input: lines. Up to the first empty line, host entries to make: "d NAME"
// a directory, "f NAME" a file (NAME may hold "/" for an entry inside a
// directory made before). Then DOS paths, one a line.
//
// What must hold: in every directory each entry shows one valid 8.3 name,
// no two alike without regard to case; that name finds the entry again,
// opens the file it stands for (its content names it), enters the directory
// it stands for; a search for "*.*" shows exactly those names; adding an
// entry, even one that sorts first and begins alike, leaves the names of
// the others as they were. For the fuzzed paths,
// open, search and change of directory agree with what resolving says, and
// a directory entered reads back as a DOS path that enters it again.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_pc.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"
#include "pc/dos/names.h"
#include "pc/dos/paths.h"

namespace {

namespace dos = pc::dos;

constexpr size_t max_entries = 24;
constexpr size_t max_paths = 16;

std::string root;  // host directory made afresh for every input

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

void remove_tree(const std::string& path) {
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool inside_root(const std::string& host) { return host == root || host.rfind(root + "/", 0) == 0; }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// Makes one entry below the root; false when the name cannot be a host name.
bool make_entry(std::string_view line, std::vector<std::string>& dirs) {
  if (line.size() < 3 || (line[0] != 'd' && line[0] != 'f') || line[1] != ' ') return false;
  const std::string name(line.substr(2));
  if (name.find('\0') != std::string::npos || name.front() == '/' || name.back() == '/')
    return false;
  for (size_t start = 0;;) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  const std::string host = root + "/" + name;
  if (line[0] == 'd') {
    if (::mkdir(host.c_str(), 0777) != 0) return false;
    dirs.push_back(host);
    return true;
  }
  std::FILE* f = std::fopen(host.c_str(), "wbx");
  if (f == nullptr) return false;
  std::fputs(host.c_str(), f);  // the content names the file
  std::fclose(f);
  return true;
}

std::string read_all(dos::File& f) {
  std::string text;
  char buffer[512];
  uint32_t got = 0;
  while (dos::read(f, buffer, sizeof buffer, got) == dos::ok && got > 0) text.append(buffer, got);
  return text;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The DOS names of one directory, checked; host name -> DOS name.
std::map<std::string, std::string> check_directory(const std::string& dir) {
  std::map<std::string, std::string> names;
  std::set<std::string> taken;
  for (const dos::Entry& e : dos::list_directory(dir)) {
    FUZZ_CHECK(dos::valid_83(e.dos));
    FUZZ_CHECK(taken.insert(upper(e.dos)).second);
    names[e.host] = e.dos;
    const std::optional<dos::Entry> found = dos::find_entry(dir, e.dos);
    FUZZ_CHECK(found && found->host == e.host && found->is_dir == e.is_dir);
  }

  // The directory as a program sees it: a search, then each name opened or
  // entered.
  FUZZ_CHECK(dos::chdir(dos::dos_path(dir)) == 0);
  FUZZ_CHECK(dos::current_host_dir() == dir);
  std::set<std::string> shown;
  dos::SearchRec rec;
  for (uint16_t r = dos::find_first("*.*", dos::attr_any, rec); r == 0; r = dos::find_next(rec)) {
    FUZZ_CHECK(shown.insert(rec.name).second);
    if (rec.name == "." || rec.name == "..") continue;
    if (rec.attr & dos::attr_directory) {
      FUZZ_CHECK(dos::chdir(rec.name) == 0);
      FUZZ_CHECK(dos::chdir("..") == 0);
      FUZZ_CHECK(dos::current_host_dir() == dir);
    } else {
      dos::File f;
      FUZZ_CHECK(dos::open_read(f, rec.name) == dos::ok);
      const std::string content = read_all(f);
      FUZZ_CHECK(dos::close(f) == dos::ok);
      const dos::Resolved r = dos::resolve(rec.name);
      FUZZ_CHECK(r.exists && content == r.host);
    }
  }
  std::set<std::string> listed;
  for (const auto& [host, name] : names) listed.insert(name);
  if (dir != "/") listed.insert({".", ".."});
  FUZZ_CHECK(shown == listed);
  return names;
}

// One fuzzed path, with the root as the current directory.
void check_path(std::string_view path) {
  FUZZ_CHECK(dos::chdir(dos::dos_path(root)) == 0);
  const dos::Resolved r = dos::resolve(path);
  FUZZ_CHECK(r.error == dos::ok || r.error == dos::path_not_found);
  if (r.error != dos::ok) FUZZ_CHECK(!r.exists);
  if (r.exists) {
    struct stat st;
    FUZZ_CHECK(stat(r.host.c_str(), &st) == 0 && bool(S_ISDIR(st.st_mode)) == r.is_dir);
  }
  if (!inside_root(r.host)) return;  // the host outside is not ours to open or search

  dos::File f;
  const uint16_t opened = dos::open_read(f, path);
  FUZZ_CHECK((opened == dos::ok) == (r.exists && !r.is_dir));
  if (opened == dos::ok) {
    FUZZ_CHECK(read_all(f) == r.host);
    FUZZ_CHECK(dos::close(f) == dos::ok);
  }

  dos::SearchRec rec;
  const uint16_t found = dos::find_first(path, dos::attr_any, rec);
  FUZZ_CHECK(found == dos::ok || found == 18 || found == dos::path_not_found);
  for (uint16_t k = found; k == 0; k = dos::find_next(rec)) FUZZ_CHECK(!rec.name.empty());

  const uint16_t entered = dos::chdir(path);
  FUZZ_CHECK((entered == dos::ok) == (r.exists && r.is_dir));
  if (entered == dos::ok) {
    FUZZ_CHECK(dos::current_host_dir() == r.host);
    const std::string back = dos::getdir();
    FUZZ_CHECK(dos::chdir(dos::dos_path(root)) == 0);
    FUZZ_CHECK(dos::chdir(back) == 0 && dos::current_host_dir() == r.host);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  root = fuzzpc::folder->path + "/R";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  remove_tree(root);
  FUZZ_CHECK(::mkdir(root.c_str(), 0777) == 0);
  // A fresh directory under the same path: the aliases of the last input
  // are no longer anyone's.
  dos::forget_aliases();
  const std::vector<std::string_view> lines = split_lines(text);

  std::vector<std::string> dirs = {root};
  size_t i = 0, made = 0;
  for (; i < lines.size() && !lines[i].empty(); ++i)
    if (made < max_entries && make_entry(lines[i], dirs)) ++made;

  std::map<std::string, std::map<std::string, std::string>> before;
  for (const std::string& dir : dirs) before[dir] = check_directory(dir);

  // One more entry in every directory keeps the names already shown.
  for (const std::string& dir : dirs) {
    // Its name starts as the first one does and sorts before it.
    const std::string first = before[dir].empty() ? "new entry" : before[dir].begin()->first;
    const std::string extra = dir + "/" + first.substr(0, 6) + " extra";
    if (std::FILE* f = std::fopen(extra.c_str(), "wbx")) {
      std::fputs(extra.c_str(), f);
      std::fclose(f);
    }
    const std::map<std::string, std::string> after = check_directory(dir);
    for (const auto& [host, name] : before[dir]) FUZZ_CHECK(after.at(host) == name);
  }

  size_t paths = 0;
  for (++i; i < lines.size() && paths < max_paths; ++i, ++paths) check_path(lines[i]);
  FUZZ_CHECK(dos::chdir(fuzzpc::folder->dos()) == 0);
  return 0;
}
