/*
 * Translates the page's "name=value" lines into environment variable settings through a fixed
 * table of names. The first name outside the table refuses the whole query, so no partial list is
 * returned. Values are passed on unchecked.
 */
#include "frontend/web/query.h"

namespace frontend::web {

namespace {

struct QueryName {
  const char* name;
  const char* variable;
};
constexpr QueryName query_names[] = {
    {"adapter", "KALOSKOP_ADAPTER"}, {"videomem", "KALOSKOP_VIDEOMEM"}, {"vbe", "KALOSKOP_VBE"},
    {"mouse", "KALOSKOP_MOUSE"},     {"cpu", "KALOSKOP_CPU"},           {"scale", "KALOSKOP_SCALE"},
};

// A refused name as the message shows it: printable, and not too long to
// read on one line.
std::string shown_name(std::string_view name) {
  // Counted in bytes: a name of 45 shows its first 40 and then "...".
  constexpr size_t longest = 40;
  std::string shown;
  for (char c : name.substr(0, longest)) shown += c >= ' ' && c != 127 ? c : '?';
  if (name.size() > longest) shown += "...";
  return shown;
}

}  // namespace

std::optional<std::vector<QuerySetting>> settings_of_query(std::string_view pairs,
                                                           std::string& error) {
  std::vector<QuerySetting> settings;
  size_t from = 0;
  while (from < pairs.size()) {
    size_t to = pairs.find('\n', from);
    if (to == std::string_view::npos) to = pairs.size();
    const std::string_view pair = pairs.substr(from, to - from);
    // After the last line this lands past the end, which stops the loop.
    from = to + 1;
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Without "=", eq is npos and the whole line is the name.
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    const QueryName* known = nullptr;
    for (const QueryName& q : query_names)
      if (name == q.name) known = &q;
    if (known == nullptr) {
      error = "the page takes the settings adapter, videomem, vbe, mouse, cpu and scale, not \"" +
              shown_name(name) + "\"";
      return std::nullopt;
    }
    bool replaced = false;
    for (QuerySetting& s : settings) {
      // Compares pointers, not text; this works because both come from the same table entry. With
      // "cpu=1" and then "cpu=2", the one entry keeps its place and ends with "2".
      if (s.variable == known->variable) {
        s.value = value;
        replaced = true;
      }
    }
    if (!replaced) settings.push_back({known->variable, std::string(value)});
  }
  return settings;
}

}  // namespace frontend::web
