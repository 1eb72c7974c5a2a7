// Standard error sent to nowhere for the life of the object, for a library
// call that tends to complain there of what we report in our own words
// (a display or sound device it looked for and did not find). The process
// must not write anything else meanwhile.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace frontend {

class QuietStderr {
 public:
  QuietStderr() : saved(dup(2)), null_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    if (saved >= 0 && null_fd >= 0) dup2(null_fd, 2);
  }
  ~QuietStderr() {
    if (saved >= 0 && null_fd >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (null_fd >= 0) close(null_fd);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved, null_fd;
};

}  // namespace frontend
