/*
 * Turns DOS error numbers into a program end or into short wording. check hands a nonzero number
 * to halt, which reports it and exits with it. error_text and open_failure only build text, so the
 * caller carries on.
 */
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

std::string error_text(uint16_t error) {
  switch (error) {
    case file_not_found: return "file not found";
    case path_not_found: return "path not found";
    case too_many_open_files: return "too many open files";
    case access_denied: return "access denied";
    case disk_read_error: return "disk read error";
    case disk_write_error: return "disk write error";
    case file_not_open: return "file not open";
    default: return "error " + std::to_string(error);
  }
}

std::string open_failure(std::string_view path, uint16_t error) {
  if (error == file_not_found) return "not found";
  if (error == access_denied) {
    // DOS says only "access denied"; a directory is worth naming.
    const Resolved r = resolve(path);
    // open_read gives access_denied for a directory as for other refusals, so the path is resolved
    // again to tell them apart.
    if (r.exists && r.is_dir) return "a directory";
  }
  return error_text(error);
}

}  // namespace pc::dos
