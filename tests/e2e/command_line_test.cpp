// The Linux side's command line on the real program: files given open into
// their view, the menu lists them, and what cannot be opened is said before
// any window opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pc/testing/test_host.h"
#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;

const std::string molecules = std::string(KALOSKOP_SOURCE_DIR) + "/data/molecules/";

// The first screen after the start-up pause, then Escape to the menu.
constexpr const char* view_then_menu =
    "wait 3000\nshot first\nkey esc\nwait 500\nshot menu\nkey ctrl-q\n";

// A run whose user folders (options, converted files) lie in `user`.
RunResult run(const pc::testing::TempDir& user, std::vector<std::string> args,
              const std::string& script = view_then_menu) {
  RunOptions o;
  o.script = script;
  o.args = std::move(args);
  o.env = {{"HOME", user.path}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}};
  return testsupport::run_kaloskop(o);
}

bool same_picture(const RunResult& a, const std::string& shot_a, const RunResult& b,
                  const std::string& shot_b) {
  testsupport::Image x, y;
  return testsupport::shot_png(a, shot_a, x) && testsupport::shot_png(b, shot_b, y) &&
         x.width == y.width && x.height == y.height && x.rgb == y.rgb;
}

// The entries the menu lists (the column of names), top to bottom.
std::vector<std::string> listed(const RunResult& r, const std::string& shot) {
  std::vector<std::string> names;
  const std::vector<std::string> text = testsupport::shot_text(r, shot);
  for (size_t row = 4; row < 20 && row < text.size(); ++row) {
    const std::string cell = text[row].substr(13, 15);
    const size_t start = cell.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    names.push_back(cell.substr(start, cell.find_last_not_of(' ') - start + 1));
  }
  return names;
}

TEST(CommandLine, RefusalsComeBeforeAnyWindowWithTheirStatus) {
  pc::testing::TempDir user;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a line standard error holds
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "kaloskop: unknown option --bogus\nusage: kaloskop"},
      {{"-x", molecules + "caffeine.sdf"}, 2, "kaloskop: unknown option -x\n"},
      {{"/nonexistent/caffeine.pdb"}, 1, "kaloskop: /nonexistent/caffeine.pdb: no such file\n"},
      {{"--", "--bogus"}, 1, "kaloskop: --bogus: no such file\n"},
      {{molecules + "README.md"}, 1, "kaloskop: " + molecules + "README.md: "},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.args = c.args;
    // A window would end with 2 here: there is no display to open it on.
    o.env = {{"HOME", user.path},
             {"KALOSKOP_DISPLAY", "window"},
             {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""}};
    const RunResult r = testsupport::run_kaloskop(o);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
  }
}

TEST(CommandLine, HelpAndVersion) {
  pc::testing::TempDir user;
  const RunResult version = run(user, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
  EXPECT_EQ(version.out.rfind("kaloskop ", 0), 0u) << version.out;
  const RunResult help = run(user, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"usage: kaloskop", "KALOSKOP_DISPLAY", "KALOSKOP_SCALE", "Ctrl+F10",
                           "Alt+Enter", "--version"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// The view of a built sample, chosen in the menu of the built home.
RunResult chosen_in_menu(const std::string& sample) {
  const std::vector<std::string> dats = testsupport::home_files(".DAT");
  const auto at = std::find(dats.begin(), dats.end(), sample);
  EXPECT_NE(at, dats.end()) << sample;
  std::string script = "wait 1500\n";
  for (auto i = dats.begin(); i != at; ++i) script += "key down\n";
  script += "key enter\nwait 1500\nshot chosen\nkey esc\nkey ctrl-q\n";
  RunOptions o;
  o.script = script;
  return testsupport::run_kaloskop(o);
}

TEST(CommandLine, AFileOpensIntoTheViewTheMenuShowsForItsConversion) {
  struct Case {
    const char* file;
    const char* sample;  // the same file converted by the build
  };
  for (const Case c : {Case{"glycine.pdb", "GLYCINE.DAT"}, Case{"caffeine.sdf", "CAFFEINE.DAT"}}) {
    pc::testing::TempDir user;
    const RunResult r = run(user, {molecules + c.file});
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_TRUE(same_picture(r, "first", chosen_in_menu(c.sample), "chosen")) << c.file;
    EXPECT_EQ(listed(r, "menu"), std::vector<std::string>{c.sample}) << c.file;
  }
}

TEST(CommandLine, SeveralFilesShowTheFirstAndListTheRestOnlyConvertedOnce) {
  pc::testing::TempDir user;
  const std::vector<std::string> args = {molecules + "glycine.pdb", "/nonexistent.sdf",
                                         molecules + "benzene.sdf", molecules + "adenine.sdf"};
  const RunResult first = run(user, args);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("kaloskop: /nonexistent.sdf: no such file"), std::string::npos);
  EXPECT_NE(first.err.find("glycine.pdb: warning: "), std::string::npos) << first.err;
  EXPECT_TRUE(same_picture(first, "first", chosen_in_menu("GLYCINE.DAT"), "chosen"));
  const std::vector<std::string> all = {"ADENINE.DAT", "BENZENE.DAT", "GLYCINE.DAT"};
  EXPECT_EQ(listed(first, "menu"), all);

  // Unchanged: nothing converted, so the converter says nothing of them.
  const RunResult again = run(user, args);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err.find("warning"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("/nonexistent.sdf: no such file"), std::string::npos);
  EXPECT_TRUE(same_picture(first, "first", again, "first"));
  EXPECT_EQ(listed(again, "menu"), all);
}

TEST(CommandLine, TheRunsDataPathIsSavedOnlyWhenTheUserSaves) {
  pc::testing::TempDir user;
  RunOptions o;
  o.args = {molecules + "benzene.sdf"};
  o.env = {{"HOME", user.path}};
  // Escape from the view, bonds off, then quit without saving.
  o.script = "wait 3000\nkey esc\nwait 300\nkey b\nkey ctrl-q\n";
  RunResult r = testsupport::run_kaloskop(o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(testsupport::file_exists(r.home + "/kaloskop.cfg"));
  // The same with a save: the record lands in the home, naming the folder.
  o.home = r.home;
  o.script = "wait 3000\nkey esc\nwait 300\nkey b\nkey s\nwait 300\nkey ctrl-q\n";
  r = testsupport::run_kaloskop(o);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string saved = testsupport::read_file(r.home + "/kaloskop.cfg");
  ASSERT_EQ(saved.size(), 534u);
  EXPECT_NE(saved.find("kaloskop"), std::string::npos);
  // A start without files then lists the saved folder.
  o.args.clear();
  o.script = "wait 1500\nshot menu\nkey ctrl-q\n";
  r = testsupport::run_kaloskop(o);
  EXPECT_EQ(listed(r, "menu"), std::vector<std::string>{"BENZENE.DAT"});
  size_t configs = 0;
  for (const auto& e : fs::recursive_directory_iterator(user.path))
    configs += e.path().filename() == "kaloskop.cfg";
  EXPECT_EQ(configs, 0u);
}

TEST(CommandLine, AFolderOpensTheMenuOnItsMoleculesTheViewersOwnFilesAsTheyAre) {
  pc::testing::TempDir user, folder;
  fs::copy_file(molecules + "glycine.pdb", folder.path + "/glycine.pdb");
  fs::copy_file(molecules + "caffeine.sdf", folder.path + "/caffeine.sdf");
  const std::string own = testsupport::read_file(std::string(KALOSKOP_HOME_DIR) + "/BENZENE.DAT");
  folder.write("benzene.dat", own);
  folder.write("notes.txt", "not a molecule");
  const RunResult r = run(user, {folder.path}, "wait 1500\nshot first\nkey ctrl-q\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("notes.txt"), std::string::npos) << r.err;
  const std::vector<std::string> all = {"BENZENE.DAT", "CAFFEINE.DAT", "GLYCINE.DAT"};
  EXPECT_EQ(listed(r, "first"), all);  // the menu first, no view
  size_t copies = 0;
  for (const auto& e : fs::recursive_directory_iterator(user.path + "/.cache/kaloskop"))
    if (e.path().filename() == "BENZENE.DAT") {
      ++copies;
      EXPECT_EQ(testsupport::read_file(e.path().string()), own);
    }
  EXPECT_EQ(copies, 1u);
}

TEST(CommandLine, AFileIsConvertedAgainOnlyWhenItsContentChanged) {
  pc::testing::TempDir user, folder;
  const std::string file = folder.path + "/mine.sdf";
  fs::copy_file(molecules + "caffeine.sdf", file);
  const RunResult first = run(user, {file});
  EXPECT_NE(first.err.find("mine.sdf: warning"), std::string::npos) << first.err;
  // Touched, the same content: not converted again.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
  const RunResult touched = run(user, {file});
  EXPECT_EQ(touched.err.find("warning"), std::string::npos) << touched.err;
  EXPECT_TRUE(same_picture(first, "first", touched, "first"));
  // Another molecule under the same name: converted, and shown.
  fs::copy_file(molecules + "benzene.sdf", file, fs::copy_options::overwrite_existing);
  const RunResult changed = run(user, {file});
  EXPECT_NE(changed.err.find("mine.sdf: warning"), std::string::npos) << changed.err;
  EXPECT_TRUE(same_picture(changed, "first", chosen_in_menu("BENZENE.DAT"), "chosen"));
  EXPECT_EQ(listed(changed, "menu"), std::vector<std::string>{"MINE.DAT"});
}

TEST(CommandLine, ADamagedRecordOfAConversionMeansConvertingAgainAndNothingElse) {
  pc::testing::TempDir user;
  const std::string file = molecules + "glycine.pdb";
  ASSERT_EQ(run(user, {file}).status, 0);
  std::string record;
  for (const auto& e : fs::recursive_directory_iterator(user.path + "/.cache/kaloskop"))
    if (e.path().filename() == "OPENED.LST") record = e.path().string();
  ASSERT_FALSE(record.empty());
  const std::string outside = user.path + "/.cache/VICTIM.DAT";
  user.write(".cache/VICTIM.DAT", "not the converter's");
  const std::string text = testsupport::read_file(record);
  const std::string damaged[] = {
      text.substr(0, text.find("file ")) + "file 0 ../VICTIM.DAT\n",  // a name outside
      text.substr(0, text.size() / 2),                                // cut short
      "something else\n",
  };
  for (const std::string& d : damaged) {
    pc::testing::TempDir scratch;
    scratch.write("r", d);
    fs::copy_file(scratch.path + "/r", record, fs::copy_options::overwrite_existing);
    const RunResult r = run(user, {file});
    EXPECT_EQ(r.status, 0) << d;
    EXPECT_NE(r.err.find("glycine.pdb: warning"), std::string::npos) << d;  // converted again
    EXPECT_EQ(listed(r, "menu"), std::vector<std::string>{"GLYCINE.DAT"}) << d;
    EXPECT_EQ(testsupport::read_file(outside), "not the converter's") << d;
  }
}

// The README's table of settings, the manual page and --help name the same
// variables with the same values.
TEST(CommandLine, HelpTheManualPageAndTheReadmeAgreeOnTheSettings) {
  pc::testing::TempDir user;
  const std::string help = run(user, {"--help"}).out;
  std::string page = testsupport::read_file(std::string(KALOSKOP_SOURCE_DIR) + "/docs/kaloskop.1");
  for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.erase(at, 1);
  std::istringstream readme(
      testsupport::read_file(std::string(KALOSKOP_SOURCE_DIR) + "/README.md"));
  int rows = 0;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| `KALOSKOP_", 0) != 0) continue;
    ++rows;
    // The variable, then each value of the values column, in backquotes.
    const size_t values_end = line.find(" | ", line.find(" | ") + 3);
    std::vector<std::string> words;
    for (size_t open = line.find('`'); open != std::string::npos && open < values_end;
         open = line.find('`', line.find('`', open + 1) + 1))
      words.push_back(line.substr(open + 1, line.find('`', open + 1) - open - 1));
    ASSERT_FALSE(words.empty()) << line;
    for (const std::string& word : words) {
      if (word.find(' ') != std::string::npos) continue;  // an example, not a value
      EXPECT_NE(help.find(word), std::string::npos) << words[0] << ": --help lacks " << word;
      EXPECT_NE(page.find(word), std::string::npos) << words[0] << ": kaloskop.1 lacks " << word;
    }
  }
  EXPECT_GE(rows, 10);
}

}  // namespace

namespace {

// The text from the line that starts with `head` to the next blank line (or
// the next section of the manual page).
std::string paragraph_from(const std::string& text, const std::string& head) {
  const size_t from = text.find(head);
  if (from == std::string::npos) return {};
  size_t end = text.find("\n\n", from);
  const size_t section = text.find("\n.SH", from + 1);
  if (section < end) end = section;
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

// Each exit status the program gives is named by --help, the manual page and
// the README alike.
TEST(CommandLine, HelpTheManualPageAndTheReadmeNameEveryExitStatus) {
  pc::testing::TempDir user;
  const std::string help = paragraph_from(run(user, {"--help"}).out, "Exit status:");
  const std::string page =
      paragraph_from(testsupport::read_file(std::string(KALOSKOP_SOURCE_DIR) + "/docs/kaloskop.1"),
                     ".SH EXIT STATUS");
  const std::string readme =
      paragraph_from(testsupport::read_file(std::string(KALOSKOP_SOURCE_DIR) + "/README.md"),
                     "The exit status of `kaloskop`:");
  const struct {
    const char* name;
    const std::string& text;
  } documents[] = {{"--help", help}, {"kaloskop.1", page}, {"README.md", readme}};
  for (const auto& d : documents) {
    ASSERT_FALSE(d.text.empty()) << d.name;
    for (const char* status : {"0", "1", "2", "3", "124", "130"}) {
      // The number as a word of its own, not a digit of another.
      bool named = false;
      for (size_t at = d.text.find(status); at != std::string::npos && !named;
           at = d.text.find(status, at + 1)) {
        const size_t after = at + std::string(status).size();
        named = (at == 0 || !std::isdigit((unsigned char)d.text[at - 1])) &&
                (after == d.text.size() || !std::isdigit((unsigned char)d.text[after]));
      }
      EXPECT_TRUE(named) << d.name << " does not name exit status " << status;
    }
  }
}
