// For a test case: the named environment variables unset while it runs,
// and set back as they were when it ends.
#pragma once

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class ClearedEnv {
 public:
  template <size_t N>
  explicit ClearedEnv(const char* const (&variables)[N]) : names(variables, variables + N) {
    for (const std::string& v : names) {
      if (const char* old = getenv(v.c_str())) saved[v] = old;
      unsetenv(v.c_str());
    }
  }
  ~ClearedEnv() {
    for (const std::string& v : names) unsetenv(v.c_str());
    for (auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  }
  ClearedEnv(const ClearedEnv&) = delete;
  ClearedEnv& operator=(const ClearedEnv&) = delete;

 private:
  std::vector<std::string> names;
  std::map<std::string, std::string> saved;
};

}  // namespace testsupport
