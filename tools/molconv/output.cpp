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

namespace {

// The hidden name of a temporary for `final_name`, made with O_EXCL; -1
// with errno on failure.
int open_hidden(const std::string& folder, const std::string& final_name, std::string& path) {
  int fd = -1;
  errno = EEXIST;
  for (int attempt = 0; fd < 0 && attempt < 1000 && errno == EEXIST; ++attempt) {
    path = (fs::path(folder) /
            ("." + final_name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt)))
               .string();
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  return fd;
}

// The name through which an unnamed file is linked into its folder.
std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether unnamed files can be linked here: /proc shows this process's
// files.
bool can_link_unnamed() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A name for the unnamed file `temp`: it becomes a hidden file.
bool name_hidden(Temporary& temp, const std::string& final_name) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string path =
        (fs::path(temp.folder) /
         ("." + final_name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt)))
            .string();
    if (linkat(AT_FDCWD, fd_path(temp.fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      close(temp.fd);
      temp.fd = -1;
      temp.path = path;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool write_temporary(const std::string& folder, const std::string& final_name,
                     const std::string& content, Temporary& temp, std::string& error) {
  // Past a file size limit a write then fails with EFBIG, which is
  // reported, instead of the signal ending the process with a partial file.
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
  const std::string shown = (fs::path(folder) / final_name).string();
  temp = Temporary{};
  temp.folder = folder;
  // Unnamed, the file needs no name given and taken back: one change to
  // the folder instead of two.
  int fd = can_link_unnamed() ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
  const bool unnamed = fd >= 0;
  if (!unnamed) fd = open_hidden(folder, final_name, temp.path);
  if (fd < 0) {
    error = "cannot write " + shown + ": " + std::strerror(errno);
    temp = Temporary{};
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
  if (unnamed && failure == 0) {
    temp.fd = fd;
    return true;
  }
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) {
    if (!unnamed) unlink(temp.path.c_str());
    temp = Temporary{};
    error = "cannot write " + shown + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

Placed place(Temporary& temp, const std::string& path, bool replace, std::string& error) {
  if (temp.fd >= 0) {
    // A link fails where the name exists: the name claimed atomically.
    if (linkat(AT_FDCWD, fd_path(temp.fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      close(temp.fd);
      temp = Temporary{};
      return Placed::done;
    }
    if (errno == EEXIST && !replace) return Placed::taken;
  }
  // Replacing a file, or the link refused: the file named, then renamed.
  if (temp.fd >= 0 && !name_hidden(temp, fs::path(path).filename().string())) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return Placed::failed;
  }
  const std::string& from = temp.path;
  if (replace) {
    if (std::rename(from.c_str(), path.c_str()) == 0) {
      temp = Temporary{};
      return Placed::done;
    }
  } else {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      temp = Temporary{};
      return Placed::done;
    }
    if (errno == EEXIST) return Placed::taken;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No such rename on this file system: a hard link claims the name.
      if (link(from.c_str(), path.c_str()) == 0) {
        unlink(from.c_str());
        temp = Temporary{};
        return Placed::done;
      }
      if (errno == EEXIST) return Placed::taken;
    }
  }
  error = "cannot write " + path + ": " + std::strerror(errno);
  return Placed::failed;
}

void unplace(const std::string& path, Temporary& temp) {
  const std::string folder = fs::path(path).parent_path().string();
  const std::string name = fs::path(path).filename().string();
  temp = Temporary{};
  temp.folder = folder.empty() ? "." : folder;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp.path = (fs::path(temp.folder) /
                 ("." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt)))
                    .string();
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, temp.path.c_str(), RENAME_NOREPLACE) == 0)
      return;
    if (errno != EEXIST) break;
  }
  std::rename(path.c_str(), temp.path.c_str());
}

void discard(Temporary& temp) {
  if (temp.fd >= 0) close(temp.fd);
  if (!temp.path.empty()) unlink(temp.path.c_str());
  temp = Temporary{};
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
