// The page's address query as the PC's settings: each name the page takes
// stands for one KALOSKOP_* variable, read as natively. Built for the
// browser and natively (its tests and fuzzer).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend::web {

struct QuerySetting {
  const char* variable;  // KALOSKOP_ADAPTER ...
  std::string value;
};

// The settings of a query given as lines of "name=value", as the page
// decoded them (a line without "=" has an empty value). The names are
// adapter, videomem, vbe, mouse, cpu and scale; any other name is refused
// with `error` naming it, so that a misspelt setting is noticed, and so
// that an address never sets anything else. A name given again counts
// with its last value.
std::optional<std::vector<QuerySetting>> settings_of_query(std::string_view pairs,
                                                           std::string& error);

}  // namespace frontend::web
