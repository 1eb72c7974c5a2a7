// The README's demo script, as the README gives it, run headless: it opens
// the molecule its shot is named after, and the run leaves the exit shot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kaloskop_run.h"

namespace {

// The text of the script the README writes to /tmp/demo.txt.
std::string readme_demo() {
  const std::string readme = testsupport::read_file(KALOSKOP_SOURCE_DIR "/README.md");
  const std::string head = "cat > /tmp/demo.txt <<'S'\n";
  const size_t from = readme.find(head);
  if (from == std::string::npos) return {};
  const size_t begin = from + head.size();
  const size_t end = readme.find("\nS\n", begin);
  return end == std::string::npos ? std::string() : readme.substr(begin, end + 1 - begin);
}

TEST(ReadmeDemo, OpensCaffeineAndShootsIt) {
  std::string script = readme_demo();
  ASSERT_NE(script.find("shot caffeine\n"), std::string::npos) << script;
  // A look at the menu the view returns to, before the script's own end.
  const size_t quit = script.find("key ctrl-q\n");
  ASSERT_NE(quit, std::string::npos) << script;
  script.insert(quit, "wait 300\nshot back\n");
  testsupport::RunOptions o;
  o.script = script;
  const testsupport::RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::Image view;
  ASSERT_TRUE(testsupport::shot_png(r, "caffeine", view));
  EXPECT_EQ(view.width, 640);
  const std::vector<std::string> back = testsupport::shot_text(r, "back");
  const auto attr = testsupport::shot_attr(r, "back");
  ASSERT_EQ(back.size(), 25u);
  ASSERT_EQ(attr.size(), 25u);
  // The entry the script chose is the selected one (red) of the *.mol list.
  int selected = 0;
  for (int row = 5; row <= 20; ++row)
    if (testsupport::bg(attr, 16, row) == 4) selected = row;
  ASSERT_NE(selected, 0);
  EXPECT_EQ(back[size_t(selected - 1)].substr(14, 12), "CAFFEINE.MOL");
  // Beside the script's own shots, the README names the shot of the screen
  // the program ended on.
  EXPECT_EQ(testsupport::shot_text(r, "exit").size(), 25u);
  testsupport::Image last;
  EXPECT_TRUE(testsupport::shot_png(r, "exit", last));
}

// The README's first command after the install, `kaloskop FILE` from the top
// of the source tree: it opens the file's view, and Escape leads to the menu
// that lists it.
TEST(ReadmeDemo, TheInstallsExampleFileOpensInItsViewThenTheMenuListsIt) {
  const std::string readme = testsupport::read_file(KALOSKOP_SOURCE_DIR "/README.md");
  const std::string head = "Then open a molecule file";
  const size_t block = readme.find("```sh\nkaloskop ", readme.find(head));
  ASSERT_NE(block, std::string::npos) << "no example after \"" << head << "\"";
  const size_t from = block + std::string("```sh\nkaloskop ").size();
  const std::string file = readme.substr(from, readme.find('\n', from) - from);
  ASSERT_EQ(file.find(' '), std::string::npos) << file;
  testsupport::RunOptions o;
  o.args = {KALOSKOP_SOURCE_DIR "/" + file};
  o.script = "wait 2000\nshot view\nkey esc\nwait 300\nshot menu\nkey ctrl-q\n";
  const testsupport::RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::Image view;
  ASSERT_TRUE(testsupport::shot_png(r, "view", view));
  EXPECT_EQ(view.width, 640);
  std::string menu;
  for (const std::string& line : testsupport::shot_text(r, "menu")) menu += line + "\n";
  EXPECT_NE(menu.find("CAFFEINE"), std::string::npos) << menu;
}

}  // namespace
