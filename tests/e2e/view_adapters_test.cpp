// Every sample molecule in both formats on every adapter setting: each
// displays, and the picture is the same pixel for pixel on every adapter
// that shows it in the same resolution.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/settings.h"
#include "pc/testing/adapters.h"
#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::home_files;
using testsupport::Image;

// Every adapter setting but the plain VGA, which ends the program at detection.
std::vector<std::string> adapters() {
  std::vector<std::string> names;
  for (pc::Adapter a : pc::testing::all_adapters)
    if (a != pc::Adapter::vga) names.push_back(pc::adapter_name(a));
  return names;
}

// One run shows every file of both lists, one shot each. (The plain "vga"
// setting has no mode of 256 colours with two pages at all.)
std::string script(const std::vector<std::string>& dats, const std::vector<std::string>& mols) {
  // A key for adapters whose report waits for one; elsewhere the menu
  // ignores it.
  std::string s = "wait 300\nkey space\nwait 1500\n";
  const auto show_all = [&](const std::vector<std::string>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      s += "key home\n";
      for (size_t k = 0; k < i; ++k) s += "key down\n";
      s += "key enter\nwait 100\nshot " + list[i].substr(0, list[i].find('.')) + "_" +
           list[i].substr(list[i].find('.') + 1) + "\nkey esc\nwait 200\n";
    }
  };
  show_all(dats);
  s += "key f\nwait 200\n";
  show_all(mols);
  return s + "key ctrl-q\nwait 500\n";
}

std::string shot_name(const std::string& file) {
  return file.substr(0, file.find('.')) + "_" + file.substr(file.find('.') + 1);
}

TEST(ViewOnEveryAdapter, EverySampleShowsAlikeInBothFormats) {
  const std::vector<std::string> dats = home_files(".DAT"), mols = home_files(".MOL");
  ASSERT_GE(dats.size(), 15u);
  ASSERT_EQ(dats.size(), mols.size());
  std::vector<std::string> files = dats;
  files.insert(files.end(), mols.begin(), mols.end());

  // One after the other: runs started together from threads of one process
  // can inherit each other's half-copied program file.
  const std::vector<std::string> names = adapters();
  std::vector<testsupport::RunResult> runs;
  for (const std::string& adapter : names) {
    testsupport::RunOptions o;
    o.script = script(dats, mols);
    o.env["KALOSKOP_ADAPTER"] = adapter;
    runs.push_back(testsupport::run_kaloskop(o));
  }
  // Per resolution, the first adapter's pictures are the reference.
  std::map<std::pair<int, int>, std::map<std::string, Image>> reference;
  std::vector<std::string> shown;
  for (size_t a = 0; a < runs.size(); ++a) {
    SCOPED_TRACE(names[a]);
    const testsupport::RunResult& r = runs[a];
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // An adapter without a two-page mode ends the program at the start.
    if (r.out.find("required graphics mode not supported") != std::string::npos) continue;
    shown.push_back(names[a]);
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      Image shot;
      ASSERT_TRUE(testsupport::shot_png(r, shot_name(f), shot)) << r.out << r.err;
      ASSERT_GE(shot.width, 640) << "a graphics mode";
      int drawn = 0;
      for (size_t i = 0; i < shot.rgb.size(); i += 3)
        drawn += shot.rgb[i] != shot.rgb[0] || shot.rgb[i + 1] != shot.rgb[1] ||
                 shot.rgb[i + 2] != shot.rgb[2];
      EXPECT_GT(drawn, 100) << "the molecule is on the screen";
      auto& same_size = reference[{shot.width, shot.height}];
      const auto ref = same_size.find(f);
      if (ref == same_size.end()) same_size.emplace(f, shot);
      else
        EXPECT_TRUE(ref->second.rgb == shot.rgb)
            << "differs from the first adapter in " << shot.width << "x" << shot.height;
    }
  }
  EXPECT_TRUE(reference.count({640, 480})) << "the default resolution is 640x480";
  EXPECT_GE(shown.size(), 15u) << "most adapter settings have two pages at 1 MB";
}

}  // namespace
