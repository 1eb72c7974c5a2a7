/*
 * Maps DOS paths to host paths and back, with the host's root standing as the root of drive C:.
 * resolve walks a path component by component from the root or the current directory, and chdir
 * and mkdir act on its result. dos_path goes the other way, replacing host names by those
 * list_directory shows. The current directory is held as a host path, so changing it changes what
 * later relative paths mean.
 */
#include "pc/dos/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"
#include "pc/dos/names.h"

namespace pc::dos {

namespace {

std::string current_dir = "/";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "\A\\B\" gives A and B. The views point into the caller's
// characters, which must outlive them. The loop runs one step past the end to store the last part.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A host path separates its names by '/' alone; a backslash is part of a name.
std::vector<std::string_view> split_host(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The root is its own parent, so ".." cannot climb above it: "/a/b" gives "/a", and "/a" gives
// "/".
std::string parent_of(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return dir.substr(0, slash);
}

// One component inside `dir`: the exact host name first (no listing
// needed), then DOS names and host names without regard to case.
bool lookup(const std::string& dir, std::string_view component, std::string& host, bool& is_dir) {
  struct stat st;
  const std::string exact = join_host(dir, component);
  if (stat(exact.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    host = exact;
    is_dir = S_ISDIR(st.st_mode);
    return true;
  }
  if (auto e = find_entry(dir, component)) {
    host = join_host(dir, e->host);
    is_dir = e->is_dir;
    return true;
  }
  return false;
}

}  // namespace

const std::string& current_host_dir() { return current_dir; }
void set_current_host_dir(std::string host_dir) { current_dir = std::move(host_dir); }

void reset_current_dir() {
  char buffer[PATH_MAX];
  // If getcwd fails, the root becomes the current directory.
  current_dir = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
}

// A drive other than C, or a missing directory on the way, sets `error`. Only a last component
// that need not be a directory may be missing: `exists` is then false and `host` is the path a new
// entry would get, which create and mkdir rely on.
Resolved resolve(std::string_view path) {
  Resolved r;
  // DOS names end at the first NUL.
  path = path.substr(0, path.find('\0'));
  if (path.size() >= 2 && path[1] == ':') {
    const char drive = path[0];
    if (drive != 'C' && drive != 'c') {
      r.error = path_not_found;
      return r;
    }
    path.remove_prefix(2);
  }
  // A drive letter alone does not make a path absolute: "C:NAME" is still taken from the current
  // directory.
  std::string dir = !path.empty() && is_separator(path.front()) ? std::string("/") : current_dir;
  std::vector<std::string_view> parts = split(path);
  r.names_dir = parts.empty() || is_separator(path.back());
  if (!parts.empty() && !r.names_dir) {
    const std::string_view last = parts.back();
    r.names_dir = last == "." || last == "..";
  }
  // "A\B\" walks both parts as directories, while "A\B" walks A and leaves B to the lookup below.
  // With no parts names_dir is true, so the subtraction cannot wrap below zero.
  const size_t walk = r.names_dir ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < walk; ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      dir = parent_of(dir);
      continue;
    }
    std::string host;
    bool is_dir = false;
    if (!lookup(dir, part, host, is_dir) || !is_dir) {
      r.error = path_not_found;
      return r;
    }
    dir = host;
  }
  if (r.names_dir) {
    r.host = dir;
    r.exists = true;
    r.is_dir = true;
    return r;
  }
  const std::string_view name = parts.back();
  if (!lookup(dir, name, r.host, r.is_dir)) {
    // A new name keeps the spelling the caller gave.
    r.host = join_host(dir, name);
    r.is_dir = false;
    return r;
  }
  r.exists = true;
  return r;
}

std::string dos_path(std::string_view host_path) {
  std::string dos = "C:";
  std::string dir = "/";
  const std::vector<std::string_view> parts = split_host(host_path);
  if (parts.empty()) return "C:\\";
  for (const std::string_view part : parts) {
    std::string name(part);
    for (const Entry& e : list_directory(dir)) {
      if (e.host == part) {
        name = e.dos;
        break;
      }
    }
    dos += '\\';
    dos += name;
    // The walk goes on by host name, since the next listing is read from the host. A name not
    // found in a listing keeps its host spelling.
    dir = join_host(dir, part);
  }
  return dos;
}

std::string getdir() { return dos_path(current_dir); }

uint16_t chdir(std::string_view path) {
  const Resolved r = resolve(path);
  if (r.error) return r.error;
  if (!r.exists || !r.is_dir) return path_not_found;
  current_dir = r.host;
  return ok;
}

uint16_t mkdir(std::string_view path) {
  const Resolved r = resolve(path);
  if (r.error) return r.error;
  if (r.exists) return access_denied;
  if (::mkdir(r.host.c_str(), 0777) != 0) return errno == ENOENT ? path_not_found : access_denied;
  return ok;
}

namespace {
std::string program_host_path;
}

void set_program_host_path(std::string host_path) { program_host_path = std::move(host_path); }

std::string program_path() {
  if (!program_host_path.empty()) return dos_path(program_host_path);
  char buffer[PATH_MAX];
  // readlink adds no terminating NUL, so the length it returns bounds the view.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  return dos_path(std::string_view(buffer, size_t(n)));
}

std::string getenv(std::string_view name) {
  // std::getenv needs a NUL-terminated name, which a view does not promise, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? value : "";
}

}  // namespace pc::dos
