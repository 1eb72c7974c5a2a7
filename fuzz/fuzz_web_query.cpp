// The web page's address query on fuzzed text: it survives any input; what
// it accepts sets only the PC's six setting variables, each once, to the
// last value the query gives that name; it refuses exactly a query with a
// name of no setting, quoting it in a printable line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/web/query.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::string_view names[] = {"adapter", "videomem", "vbe", "mouse", "cpu", "scale"};
constexpr std::string_view variables[] = {"KALOSKOP_ADAPTER", "KALOSKOP_VIDEOMEM",
                                          "KALOSKOP_VBE",     "KALOSKOP_MOUSE",
                                          "KALOSKOP_CPU",     "KALOSKOP_SCALE"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto settings = frontend::web::settings_of_query(text, error);

  // What each name's last value is, read here line by line.
  std::string last[6];
  bool given[6] = {};
  bool unknown = false;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view line = text.substr(from, to - from);
    from = to + 1;
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    const std::string_view name = line.substr(0, eq);
    int which = -1;
    for (int i = 0; i < 6; ++i)
      if (name == names[i]) which = i;
    if (which < 0) {
      unknown = true;
      break;
    }
    given[which] = true;
    last[which] = eq == std::string_view::npos ? "" : std::string(line.substr(eq + 1));
  }

  FUZZ_CHECK(settings.has_value() == !unknown);
  if (!settings) {
    FUZZ_CHECK(!error.empty() && error.size() < 200);
    for (char c : error) FUZZ_CHECK(c >= ' ' && c != 127);
    return 0;
  }
  int count = 0;
  for (int i = 0; i < 6; ++i) count += given[i];
  FUZZ_CHECK(int(settings->size()) == count);
  for (const frontend::web::QuerySetting& s : *settings) {
    int which = -1;
    for (int i = 0; i < 6; ++i)
      if (s.variable == variables[i]) which = i;
    FUZZ_CHECK(which >= 0 && given[which] && s.value == last[which]);
    given[which] = false;  // each variable once
  }
  return 0;
}
