// The fuzzers' own checks: a failed one names itself and stops the run as a
// crash, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>

namespace fuzzpc {

[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  __builtin_trap();
}

}  // namespace fuzzpc

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : fuzzpc::check_failed(#condition, __FILE__, __LINE__))
