#include "pc/dos/errors.h"

#include <cstdio>
#include <string>

#include "pc/console.h"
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

}  // namespace pc::dos
