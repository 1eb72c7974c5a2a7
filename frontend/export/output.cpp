#include "frontend/export/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace frontend::exporting {

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

PartialFile::~PartialFile() { discard(); }

void PartialFile::discard() {
  if (!partial.empty()) unlink(partial.c_str());
  partial.clear();
}

bool PartialFile::create(const std::string& final_path, std::string& error) {
  discard();
  const size_t slash = final_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : final_path.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  std::string name = folder + "." + leaf + ".XXXXXX.part";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemps(buffer.data(), 5);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // mkstemps makes the file private; the film gets the access a new file
  // of the user's gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  partial = buffer.data();
  final_name = final_path;
  return true;
}

bool PartialFile::commit(bool replace, std::string& error) {
  if (partial.empty()) {
    error = "nothing was written";
    return false;
  }
  if (replace) {
    if (std::rename(partial.c_str(), final_name.c_str()) != 0) {
      error = std::strerror(errno);
      return false;
    }
    partial.clear();
    return true;
  }
  // A hard link never replaces a file that came meanwhile; where the file
  // system has none, a rename after a last look.
  if (link(partial.c_str(), final_name.c_str()) == 0) {
    unlink(partial.c_str());
    partial.clear();
    return true;
  }
  if (errno == EEXIST) {
    error = "it exists (--force replaces it)";
    return false;
  }
  if (exists(final_name)) {
    error = "it exists (--force replaces it)";
    return false;
  }
  if (std::rename(partial.c_str(), final_name.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  partial.clear();
  return true;
}

}  // namespace frontend::exporting
