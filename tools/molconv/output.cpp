// Putting the converter's files in place, atomically.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "convert.h"

namespace molconv {

namespace fs = std::filesystem;

bool write_temporary(const std::string& folder, const std::string& final_name,
                     const std::string& content, std::string& temp, std::string& error) {
  // Past a file size limit a write then fails with EFBIG, which is
  // reported, instead of the signal ending the process with a partial file.
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
  const std::string shown = (fs::path(folder) / final_name).string();
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 1000; ++attempt) {
    temp = (fs::path(folder) /
            ("." + final_name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt)))
               .string();
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + shown + ": " + std::strerror(errno);
    return false;
  }
  int failure = 0;
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) {
    unlink(temp.c_str());
    error = "cannot write " + shown + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

Placed place(const std::string& temp, const std::string& path, bool replace, std::string& error) {
  if (replace) {
    if (std::rename(temp.c_str(), path.c_str()) == 0) return Placed::done;
  } else {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
      return Placed::done;
    if (errno == EEXIST) return Placed::taken;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No such rename on this file system: a hard link claims the name.
      if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return Placed::done;
      }
      if (errno == EEXIST) return Placed::taken;
    }
  }
  error = "cannot write " + path + ": " + std::strerror(errno);
  return Placed::failed;
}

void unplace(const std::string& path, const std::string& temp) {
  std::rename(path.c_str(), temp.c_str());
}

void remove_case_twins(const std::string& folder, const std::string& file,
                       const std::vector<std::string>& names) {
  struct stat mine;
  if (stat((fs::path(folder) / file).c_str(), &mine) != 0) return;
  for (const std::string& name : names) {
    if (name == file || upper(name) != upper(file)) continue;
    // A file system that folds case shows the file itself under this name.
    const fs::path path = fs::path(folder) / name;
    struct stat other;
    if (stat(path.c_str(), &other) == 0 && other.st_dev == mine.st_dev &&
        other.st_ino == mine.st_ino)
      continue;
    unlink(path.c_str());
  }
}

}  // namespace molconv
