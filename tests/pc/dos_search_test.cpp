#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"
#include "pc/dos/names.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

using pc::testing::TempDir;
namespace dos = pc::dos;

std::vector<std::string> search(const std::string& pattern, uint8_t mask = dos::attr_any) {
  std::vector<std::string> names;
  dos::SearchRec rec;
  for (uint16_t e = dos::find_first(pattern, mask, rec); e == 0; e = dos::find_next(rec))
    names.push_back(rec.name);
  return names;
}

using Names = std::vector<std::string>;

TEST(DosWildcards, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.mol", "BENZOL.MOL", true},  {"*.MOL", "benzol.mol", true},
      {"*.mol", "BENZOL.DAT", false}, {"*.mol", "MOL", false},
      {"*.*", "README", true},        {"*.*", "A.B", true},
      {"*", "README", true},          {"*", "A.B", false},   // "*" leaves the extension blank
      {"?.MOL", "A.MOL", true},       {"?.MOL", "AB.MOL", false},
      {"A?.MOL", "A.MOL", true},      // `?` also matches the end of the name
      {"A*X.MOL", "ABC.MOL", true},   // after `*` the rest of the part is ignored
      {"B*.D?T", "BIG.DAT", true},    {"B*.D?T", "BIG.DOC", false},
      {"*.", "README", true},         {"*.", "A.B", false},
      {"kaloskop.tab", "KALOSKOP.TAB", true},
      {"LONGNA~1.MOL", "longna~1.mol", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosNames, ValidEightThree) {
  const std::pair<const char*, bool> names[] = {
      {"KALOSKOP.TAB", true}, {"kaloskop.cfg", true}, {"A", true},     {"A.B", true},
      {"Mixed.Mol", true},    {"NAME~1.X", true},     {"$A-1_(X)", true},
      {"TOOLONGNAME.MOL", false}, {"A.MOLX", false}, {"A.B.C", false}, {".hidden", false},
      {"a b.mol", false},     {"A.", false},          {"", false},     {"a+b.mol", false},
      {"\xC3\xA4.mol", false},
  };
  for (auto [name, valid] : names) EXPECT_EQ(dos::valid_83(name), valid) << name;
}

class DosSearch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dos::chdir(dir.dos()), 0); }
  pc::testing::Booted machine;
  TempDir dir;
};

TEST_F(DosSearch, PatternsAndCase) {
  dir.write("b.mol", "1");
  dir.write("A.MOL", "2");
  dir.write("Caffeine.Mol", "3");
  dir.write("water.dat", "4");
  dir.write("NOTES", "5");
  EXPECT_EQ(search("*.mol"), (Names{"A.MOL", "Caffeine.Mol", "b.mol"}));  // host order
  EXPECT_EQ(search("*.DAT"), (Names{"water.dat"}));
  EXPECT_EQ(search("?.mol"), (Names{"A.MOL", "b.mol"}));
  EXPECT_EQ(search("*.xyz"), Names{});
  EXPECT_EQ(search("*", 0), (Names{"NOTES"}));
  dos::SearchRec rec;
  EXPECT_EQ(dos::find_first("*.xyz", dos::attr_any, rec), 18);
  EXPECT_EQ(dos::find_next(rec), 18);
  EXPECT_EQ(dos::find_first("NOSUCH\\*.mol", dos::attr_any, rec), 3);
  EXPECT_EQ(dos::find_first("A:\\*.*", dos::attr_any, rec), 3);
}

TEST_F(DosSearch, RecordCarriesSizeAndAttributes) {
  dir.write("SIX.BIN", "123456");
  dir.mkdir("SUB.MOL");
  dos::SearchRec rec;
  ASSERT_EQ(dos::find_first("SIX.BIN", dos::attr_any, rec), 0);
  EXPECT_EQ(rec.size, 6u);
  EXPECT_EQ(rec.attr & dos::attr_directory, 0);
  ASSERT_EQ(dos::find_first("SUB.MOL", dos::attr_any, rec), 0);
  EXPECT_EQ(rec.attr & dos::attr_directory, dos::attr_directory);
}

TEST_F(DosSearch, DirectoriesOnlyWhenTheMaskAsks) {
  dir.write("FILE.MOL", "x");
  dir.mkdir("DIR.MOL");
  dir.write(".hidden.mol", "x");
  struct Case {
    uint8_t mask;
    Names found;
  };
  const Case cases[] = {
      {0x00, {"FILE.MOL"}},
      {dos::attr_read_only | dos::attr_archive, {"FILE.MOL"}},
      {dos::attr_directory, {"DIR.MOL", "FILE.MOL"}},
      {dos::attr_hidden, {"FILE.MOL", "HIDDEN~1.MOL"}},
      {dos::attr_any, {"DIR.MOL", "FILE.MOL", "HIDDEN~1.MOL"}},
  };
  for (const Case& c : cases) {
    Names found = search("*.mol", c.mask);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << int(c.mask);
  }
}

TEST_F(DosSearch, DotEntriesOfASubdirectory) {
  dir.write("A.TXT", "");
  EXPECT_EQ(search("*.*"), (Names{".", "..", "A.TXT"}));
  EXPECT_EQ(search("*.*", 0), (Names{"A.TXT"}));
}

TEST_F(DosSearch, LongNamesGetStableAliasesThatOpen) {
  dir.write("longname1.mol", "first");
  dir.write("longname2.mol", "second");
  dir.write("Very Long Name.Molecule", "third");
  dir.write("short.mol", "fourth");
  // Host order: 'V' sorts before 'l'; the extension ".Molecule" shows as MOL.
  const Names expected = {"VERYLO~1.MOL", "LONGNA~1.MOL", "LONGNA~2.MOL", "short.mol"};
  EXPECT_EQ(search("*.mol"), expected);
  EXPECT_EQ(search("*.mol"), expected);  // the same on every search
  EXPECT_EQ(search("*.MOL"), expected);
  EXPECT_EQ(search("VERY*.*"), (Names{"VERYLO~1.MOL"}));
  const std::pair<const char*, const char*> opens[] = {
      {"LONGNA~1.MOL", "first"}, {"longna~2.mol", "second"}, {"VERYLO~1.MOL", "third"},
      {"longname2.mol", "second"}, {"LONGNAME1.MOL", "first"}, {"SHORT.MOL", "fourth"},
  };
  for (auto [name, content] : opens) {
    dos::File f;
    ASSERT_EQ(dos::open_read(f, name), 0) << name;
    char buffer[16];
    uint32_t got = 0;
    dos::read(f, buffer, sizeof buffer, got);
    EXPECT_EQ(std::string(buffer, got), content) << name;
    dos::close(f);
  }
}

TEST_F(DosSearch, AliasesStayTheSameAcrossMachines) {
  dir.write("molecule-one.mol", "");
  dir.write("molecule-two.mol", "");
  const Names first = search("*.mol");
  pc::power_off();
  pc::testing::Booted again;
  ASSERT_EQ(dos::chdir(dir.dos()), 0);
  EXPECT_EQ(search("*.mol"), first);
  EXPECT_EQ(first, (Names{"MOLECU~1.MOL", "MOLECU~2.MOL"}));
}

TEST_F(DosSearch, AliasesAvoidNamesThatExist) {
  dir.write("LONGNA~1.MOL", "real");
  dir.write("longnamed.mol", "long");
  EXPECT_EQ(search("*.mol"), (Names{"LONGNA~1.MOL", "LONGNA~2.MOL"}));
  dos::File f;
  ASSERT_EQ(dos::open_read(f, "LONGNA~2.MOL"), 0);
  char buffer[8];
  uint32_t got = 0;
  dos::read(f, buffer, sizeof buffer, got);
  EXPECT_EQ(std::string(buffer, got), "long");
  dos::close(f);
}

TEST_F(DosSearch, NamesEqualButForCaseStayApart) {
  dir.write("a.mol", "lower");
  dir.write("A.MOL", "upper");
  const Names found = search("*.mol");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "A.MOL");  // sorted by host name: 'A' < 'a'
  EXPECT_EQ(found[1], "A~1.MOL");
  const std::pair<std::string, const char*> opens[] = {{found[0], "upper"}, {found[1], "lower"}};
  for (const auto& [name, content] : opens) {
    dos::File f;
    ASSERT_EQ(dos::open_read(f, name), 0);
    char buffer[8];
    uint32_t got = 0;
    dos::read(f, buffer, sizeof buffer, got);
    EXPECT_EQ(std::string(buffer, got), content);
    dos::close(f);
  }
}

TEST_F(DosSearch, AliasedDirectoriesInPaths) {
  dir.mkdir("molecule files");
  dir.write("molecule files/water.dat", "h2o");
  EXPECT_EQ(search("*.*", 0x10), (Names{".", "..", "MOLECU~1"}));
  dos::File f;
  ASSERT_EQ(dos::open_read(f, "MOLECU~1\\WATER.DAT"), 0);
  dos::close(f);
  ASSERT_EQ(dos::chdir("molecu~1"), 0);
  EXPECT_EQ(dos::getdir(), dir.dos() + "\\MOLECU~1");
  EXPECT_EQ(search("*.dat"), (Names{"water.dat"}));
  EXPECT_EQ(search(dir.dos() + "\\MOLECU~1\\*.DAT"), (Names{"water.dat"}));
}

TEST_F(DosSearch, RootHasNoDotEntries) {
  const Names root = search("C:\\*.*");
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_GT(std::count(root.begin(), root.end(), "tmp"), 0);
}

}  // namespace
