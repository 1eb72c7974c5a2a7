// The run-time error halt: "Runtime error N" on the screen and on standard
// output, then the program ends with exit status N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::dos {

[[noreturn]] void halt(uint16_t error);
// Halts when `error` is not 0 (for operations whose failure is fatal).
void check(uint16_t error);

// A DOS error number in a few words ("access denied", "disk write error").
std::string error_text(uint16_t error);

// Why opening `path` for reading failed with `error`, in a few words for a
// status line ("not found", "a directory", "access denied").
std::string open_failure(std::string_view path, uint16_t error);

}  // namespace pc::dos
