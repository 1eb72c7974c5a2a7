/*
 * Saves the PC's screen under a numbered name that was free. The name is claimed first by creating
 * an empty file, then the picture is written over it, and the claim is removed if that fails.
 */
#include "frontend/numbered_shot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/png.h"
#include "pc/host.h"
#include "pc/vga/scanout.h"

namespace frontend {

bool claim_numbered(const std::string& folder, const char* ext, int& number, std::string& path,
                    int& error) {
  for (; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "/kaloskop-%04d.%s", number, ext);
    path = folder + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number; any other error ends the search with its errno.
      if (errno == EEXIST) continue;
      error = errno;
      return false;
    }
    close(fd);
    return true;
  }
  error = 0;
  return false;
}

bool NumberedShots::write(std::string& said) {
  std::string path;
  int error = 0;
  if (!claim_numbered(folder, "png", next_number, path, error)) {
    said = error != 0 ? "cannot write " + path + ": " + std::strerror(error)
                      : "no free screenshot name left in " + folder;
    return false;
  }
  // Moves on before the picture is written, so a failed shot's number is not tried again.
  ++next_number;
  pc::Frame shot;
  pc::vga::scanout(shot, true);
  std::string why;
  if (!write_png(path, shot, why)) {
    ::unlink(path.c_str());  // the claim is ours, and empty or cut short
    said = "cannot write " + path + ": " + why;
    return false;
  }
  said = path;
  return true;
}

}  // namespace frontend
