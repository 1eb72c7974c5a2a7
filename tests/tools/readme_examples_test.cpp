// The converter examples of the README, run as the README gives them, from
// the top of a source tree whose build/home is a copy of the built home:
// each prints what the README shows, the warnings on the error output and
// the files written on the standard output, in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pc/testing/test_host.h"
#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;

struct Example {
  std::vector<std::string> commands;  // after "$ "
  std::vector<std::string> out, err;  // the lines shown, by stream
};

// The sh blocks of the README whose commands run the converter.
std::vector<Example> converter_examples() {
  std::vector<Example> examples;
  std::istringstream in(testsupport::read_file(KALOSKOP_SOURCE_DIR "/README.md"));
  bool in_block = false;
  Example current;
  for (std::string line; std::getline(in, line);) {
    if (!in_block) {
      in_block = line == "```sh";
      current = Example{};
      continue;
    }
    if (line == "```") {
      in_block = false;
      bool converts = false;
      for (const std::string& c : current.commands)
        converts |= c.rfind("build/tools/molconv/molconv ", 0) == 0;
      if (converts) examples.push_back(current);
      continue;
    }
    if (line.rfind("$ ", 0) == 0) {
      current.commands.push_back(line.substr(2));
    } else if (line.rfind("molconv: ", 0) == 0) {
      current.err.push_back(line);
    } else {
      current.out.push_back(line);
    }
  }
  return examples;
}

using testsupport::lines_of;

TEST(ReadmeExamples, TheConverterPrintsWhatTheReadmeShows) {
  const std::vector<Example> examples = converter_examples();
  ASSERT_GE(examples.size(), 2u);
  pc::testing::TempDir tree;
  std::error_code ec;
  fs::create_directories(tree.path + "/build/tools/molconv");
  fs::create_symlink(KALOSKOP_BUILD_DIR "/tools/molconv/molconv",
                     tree.path + "/build/tools/molconv/molconv", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directories(tree.path + "/data");
  fs::create_directory_symlink(KALOSKOP_SOURCE_DIR "/data/molecules", tree.path + "/data/molecules",
                               ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directories(tree.path + "/build/home");
  for (const fs::directory_entry& e : fs::directory_iterator(KALOSKOP_HOME_DIR)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".MOL" || ext == ".DAT")
      fs::copy_file(e.path(), tree.path + "/build/home/" + e.path().filename().string());
  }
  for (const Example& x : examples) {
    SCOPED_TRACE(x.commands.back());
    std::string script = "cd '" + tree.path + "' && { ";
    for (const std::string& c : x.commands) script += c + " && ";
    script += "true; } >out.txt 2>err.txt";
    const int status = std::system(script.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(lines_of(tree.read("out.txt")), x.out);
    EXPECT_EQ(lines_of(tree.read("err.txt")), x.err);
  }
}

}  // namespace
