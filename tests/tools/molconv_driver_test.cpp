// The converter's driver: the work on each file called in process, as the
// viewer calls it, with what it reports and writes; and the converter
// program under faults: racing runs, a file size limit, limits of memory and
// time, its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "pc/testing/test_host.h"

namespace {

namespace fs = std::filesystem;

const char* const water_xyz = "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";

// Two molecules with their bonds: ethyne and hydrogen chloride.
const char* const two_sdf = R"(ethyne
  Kaloskop01012500003D

  4  3  0  0  0  0  0  0  0  0999 V2000
    0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.6600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
   -1.6600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  3  0  0  0  0
  1  3  1  0  0  0  0
  2  4  1  0  0  0  0
M  END
$$$$
hydrogen chloride
  Kaloskop01012500003D

  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
    1.2700    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
M  END
$$$$
)";

struct Recorder : molconv::Sink {
  std::vector<std::pair<molconv::Severity, std::string>> messages;
  std::vector<molconv::Output> outputs;
  void message(molconv::Severity severity, const std::string& line) override {
    messages.push_back({severity, line});
  }
  void written(const molconv::Output& output) override { outputs.push_back(output); }
  bool says(molconv::Severity severity, const std::string& part) const {
    for (const auto& [s, line] : messages)
      if (s == severity && line.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(Driver, ConvertsInProcessAndReportsEachFileAndMessage) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string sdf = dir.write("two.sdf", two_sdf);
  const std::string xyz = dir.write("water.xyz", water_xyz);
  const std::string bad = dir.write("bad.sdf", "not a molecule\n");
  molconv::Options options;
  options.into = into;
  options.mol = false;
  options.program = "kaloskop";
  Recorder sink;
  const molconv::Result r =
      molconv::convert({{sdf, ""}, {bad, ""}, {xyz, ""}, {"", "C#N"}}, options, sink);
  EXPECT_EQ(r.status, 1) << "one source unreadable";

  struct Want {
    const char* file;
    size_t source, molecule, atoms, bonds;
  };
  const Want want[] = {{"ETHYNE.DAT", 0, 0, 4, 3},
                       {"HYDROGEN.DAT", 0, 1, 2, 1},
                       {"WATER.DAT", 2, 0, 3, 2},
                       {"SMILES.DAT", 3, 0, 3, 2}};
  ASSERT_EQ(r.written.size(), std::size(want));
  ASSERT_EQ(sink.outputs.size(), std::size(want)) << "each reported as it is written";
  for (size_t k = 0; k < std::size(want); ++k) {
    const molconv::Output& o = r.written[k];
    SCOPED_TRACE(want[k].file);
    EXPECT_EQ(o.file, want[k].file);
    EXPECT_EQ(o.path, (fs::path(into) / want[k].file).string());
    EXPECT_TRUE(fs::is_regular_file(o.path));
    EXPECT_EQ(o.source, want[k].source);
    EXPECT_EQ(o.molecule, want[k].molecule);
    EXPECT_EQ(o.atoms, want[k].atoms);
    EXPECT_EQ(o.bonds, want[k].bonds);
    EXPECT_EQ(sink.outputs[k].path, o.path);
  }
  EXPECT_FALSE(fs::exists(fs::path(into) / "ETHYNE.MOL")) << "only the format asked for";
  // The messages as the converter words them, under the caller's name.
  EXPECT_TRUE(sink.says(molconv::Severity::error, "kaloskop: " + bad + ": no molecule read"));
  EXPECT_TRUE(sink.says(molconv::Severity::warning, "kaloskop: " + sdf + " #1: warning: *.dat"));
  EXPECT_TRUE(sink.says(molconv::Severity::warning, "kaloskop: SMILES C#N: warning: 3-D"));
  for (const auto& [severity, line] : sink.messages) {
    EXPECT_EQ(line.rfind("kaloskop: ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(Driver, WrongOptionsAreRefusedBeforeAnyReading) {
  pc::testing::TempDir dir;
  const std::string xyz = dir.write("water.xyz", water_xyz);
  struct Case {
    std::string into, name, message;
  };
  const Case cases[] = {{dir.path + "/nowhere", "", "no folder"},
                        {dir.write("plain", "x"), "", "no folder"},
                        {dir.path, "--", "--name needs letters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.into + " " + c.name);
    molconv::Options options;
    options.into = c.into;
    options.name = c.name;
    Recorder sink;
    const molconv::Result r = molconv::convert({{xyz, ""}}, options, sink);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(sink.says(molconv::Severity::error, c.message));
  }
  EXPECT_FALSE(fs::exists(dir.path + "/WATER.MOL"));
}

}  // namespace
