// The record of a folder of converted files (OPENED.LST) on fuzzed text.
// Besides surviving any input, a record that reads must name only the
// viewer's files of the folder itself, and must read back the same once
// written again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend/desktop/opened_list.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using frontend::desktop::OpenedList;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  OpenedList list;
  if (!frontend::desktop::parse_opened_list(text, list)) return 0;
  for (const auto& f : list.files) {
    FUZZ_CHECK(frontend::desktop::own_file_name(f.file));
    FUZZ_CHECK(f.file.find('/') == std::string::npos);
    FUZZ_CHECK(f.source < list.sources.size());
  }
  for (const auto& s : list.sources) FUZZ_CHECK(!s.path.empty() && s.path.front() == '/');
  OpenedList again;
  FUZZ_CHECK(
      frontend::desktop::parse_opened_list(frontend::desktop::format_opened_list(list), again));
  FUZZ_CHECK(again == list);
  return 0;
}
