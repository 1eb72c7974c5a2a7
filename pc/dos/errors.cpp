#include "pc/dos/errors.h"

#include <cstdio>
#include <string>

#include "pc/console.h"
#include "pc/dos/files.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"

namespace pc::dos {

void halt(uint16_t error) {
  const std::string message = "Runtime error " + std::to_string(error);
  if (booted()) {
    console::writeln_std(message);
  } else {
    std::fprintf(stdout, "%s\n", message.c_str());
    std::fflush(stdout);
  }
  exit_program(error);
}

void check(uint16_t error) {
  if (error != 0) halt(error);
}

std::string open_failure(std::string_view path, uint16_t error) {
  switch (error) {
    case file_not_found: return "not found";
    case path_not_found: return "path not found";
    case too_many_open_files: return "too many open files";
    case access_denied: {
      // DOS says only "access denied"; a directory is worth naming.
      const Resolved r = resolve(path);
      if (r.exists && r.is_dir) return "a directory";
      return "access denied";
    }
    default: return "error " + std::to_string(error);
  }
}

}  // namespace pc::dos
