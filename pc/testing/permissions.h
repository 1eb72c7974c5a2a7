// File permissions that hold for the tests even when they run as root (CI
// does): while one of these lives, the calling thread gives up its right to
// read and write past a file's access bits, and takes it back at the end.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace pc::testing {

class PermissionsHold {
 public:
  PermissionsHold() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Both rights sit in the first word (numbers below 32).
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~PermissionsHold() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsHold(const PermissionsHold&) = delete;
  PermissionsHold& operator=(const PermissionsHold&) = delete;

  // False when the bits could not be made to hold (then a test that needs
  // them has nothing to check).
  bool holds() const { return changed_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

}  // namespace pc::testing
