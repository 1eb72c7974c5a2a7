// The README's examples of pictures and films, run as it gives them (the
// built program and home in place of build/home, a fresh folder in place of
// /tmp): each ends well and writes what it names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;

// The commands of the sh block under the README's "Pictures and films".
std::vector<std::string> film_examples() {
  std::istringstream in(testsupport::read_file(KALOSKOP_SOURCE_DIR "/README.md"));
  std::vector<std::string> commands;
  bool in_section = false, in_block = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Pictures and films";
    if (!in_section) continue;
    if (line == "```sh") {
      in_block = true;
    } else if (line == "```") {
      if (in_block) break;
    } else if (in_block) {
      commands.push_back(line.substr(0, line.find("  #")));
    }
  }
  return commands;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
  return text;
}

TEST(ReadmeFilms, EachExampleWritesWhatItNames) {
  const std::vector<std::string> commands = film_examples();
  ASSERT_GE(commands.size(), 4u);
  char name[] = "/tmp/ksfilmsXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::string run = replaced(command, "/tmp/", folder + "/");
    run = replaced(run, "build/home/kaloskop", "\x01");
    run = replaced(run, "build/home/", std::string(KALOSKOP_HOME_DIR) + "/");
    run = replaced(run, "\x01", KALOSKOP_BINARY);
    // What it names: the argument after --export.
    std::istringstream words(run);
    std::string word, out;
    while (words >> word)
      if (word == "--export") words >> out;
    ASSERT_FALSE(out.empty());
    const std::string shell = "cd '" KALOSKOP_SOURCE_DIR "' && XDG_CACHE_HOME='" + folder +
                              "/cache' XDG_DATA_HOME='" + folder + "/data' " + run + " 2>/dev/null";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    if (out.back() == '/') {
      size_t films = 0;
      for (const auto& e : fs::directory_iterator(out)) films += e.is_regular_file() ? 1 : 0;
      EXPECT_GT(films, 1u);
    } else {
      EXPECT_GT(fs::file_size(out), 1000u);
    }
  }
  fs::remove_all(folder);
}

}  // namespace
