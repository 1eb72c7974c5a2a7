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

// The name is claimed by creating the file exclusively, so no file is ever
// overwritten, not even one made meanwhile by someone else.
bool NumberedShots::write(std::string& said) {
  for (; next_number <= 9999; ++next_number) {
    char name[32];
    std::snprintf(name, sizeof name, "/kaloskop-%04d.png", next_number);
    const std::string path = folder + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      said = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    close(fd);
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
  said = "no free screenshot name left in " + folder;
  return false;
}

}  // namespace frontend
