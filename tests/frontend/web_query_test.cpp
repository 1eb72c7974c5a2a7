// The web page's address as the PC's settings: the names it takes, each
// for its own variable, the last value of a name, and every other name
// refused by name.
#include "frontend/web/query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct QueryCase {
  std::string pairs;
  std::vector<std::string> settings;   // "VARIABLE=value", in order of first mention
  std::optional<std::string> refused;  // the name the message quotes
};

const QueryCase cases[] = {
    {"", {}, {}},
    {"\n\n", {}, {}},
    {"adapter=s3", {"KALOSKOP_ADAPTER=s3"}, {}},
    {"adapter=s3\nvideomem=512\nvbe=none\nmouse=off\ncpu=286\nscale=nearest",
     {"KALOSKOP_ADAPTER=s3", "KALOSKOP_VIDEOMEM=512", "KALOSKOP_VBE=none", "KALOSKOP_MOUSE=off",
      "KALOSKOP_CPU=286", "KALOSKOP_SCALE=nearest"},
     {}},
    // The value is the PC's to judge: passed on as it is, refused natively.
    {"adapter=et5000", {"KALOSKOP_ADAPTER=et5000"}, {}},
    {"videomem=1=2", {"KALOSKOP_VIDEOMEM=1=2"}, {}},
    {"mouse", {"KALOSKOP_MOUSE="}, {}},
    {"adapter=s3\nadapter=vga", {"KALOSKOP_ADAPTER=vga"}, {}},
    // Only the six names: nothing else of the PC or the host is set from
    // an address, whatever it names.
    {"adaptor=s3", {}, "adaptor"},
    {"Adapter=s3", {}, "Adapter"},
    {"script=/etc/passwd", {}, "script"},
    {"shots=/tmp", {}, "shots"},
    {"display=headless", {}, "display"},
    {"KALOSKOP_ADAPTER=s3", {}, "KALOSKOP_ADAPTER"},
    {"adapter=s3\n=vga", {}, ""},
    {"cpu=386\nmode=13", {}, "mode"},
    {std::string(50, 'x') + "=1", {}, std::string(40, 'x') + "..."},
    {std::string("a\x01z=1"), {}, "a?z"},
};

TEST(WebQuery, NamesTheSettingsOfThePc) {
  for (const QueryCase& c : cases) {
    SCOPED_TRACE("query \"" + c.pairs + "\"");
    std::string error;
    const auto settings = frontend::web::settings_of_query(c.pairs, error);
    ASSERT_EQ(settings.has_value(), !c.refused.has_value()) << error;
    if (!settings) {
      EXPECT_NE(error.find("adapter, videomem, vbe, mouse, cpu and scale"), std::string::npos);
      EXPECT_NE(error.find("\"" + *c.refused + "\""), std::string::npos) << error;
      continue;
    }
    std::vector<std::string> got;
    for (const frontend::web::QuerySetting& s : *settings)
      got.push_back(std::string(s.variable) + "=" + s.value);
    EXPECT_EQ(got, c.settings);
  }
}

}  // namespace
