/*
 * Creates files in a temporary host folder, finds them through DOS directory searches and opens
 * them again by the names found. The wildcard matcher and the 8.3 name check are tested alone
 * against tables; the other tests use a fixture that boots a machine and makes the folder the
 * current directory, so a pattern without a path searches it. Host names that do not fit DOS come
 * back as aliases with hash digits, so the tests check an alias by its shape and then read a
 * file's content to prove which host file it reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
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

// Runs one search to its end: find_first fills `rec`, and find_next goes on from that same record.
// Any nonzero code ends the loop, so a missing directory gives an empty list just as an unmatched
// pattern does; a test that needs the code calls find_first itself.
std::vector<std::string> search(const std::string& pattern, uint8_t mask = dos::attr_any) {
  std::vector<std::string> names;
  dos::SearchRec rec;
  for (uint16_t e = dos::find_first(pattern, mask, rec); e == 0; e = dos::find_next(rec))
    names.push_back(rec.name);
  return names;
}

using Names = std::vector<std::string>;

// An alias as the machine makes it: `letters` of the host name, four hex
// digits of its hash, "~" and `n`, then `ext`.
bool alias_of(const std::string& name, const std::string& letters, const std::string& ext,
              int n = 1) {
  // This becomes part of a regular expression, hence the escaped dot; an empty `ext` drops the dot
  // as well. With letters "LO", ext "MOL" and n = 2, LO3F7A~2.MOL matches and LO3F7A~1.MOL does
  // not.
  const std::string tail = "~" + std::to_string(n) + (ext.empty() ? "" : "\\." + ext);
  return std::regex_match(name, std::regex(letters + "[0-9A-F]{4}" + tail));
}

std::string content_of(const std::string& dos_name) {
  dos::File f;
  // A failed open comes back as text, so it cannot pass for an empty file and shows up in the
  // failure message.
  if (dos::open_read(f, dos_name) != 0) return "(cannot open)";
  char buffer[64];
  uint32_t got = 0;
  dos::read(f, buffer, sizeof buffer, got);
  dos::close(f);
  // The buffer has no terminating zero; `got` gives the length, and content past 64 bytes would be
  // left out.
  return std::string(buffer, got);
}

TEST(DosWildcards, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A name without a dot counts as having a blank extension. That is why `*.*` and `*.` both take
  // README, while `*.mol` refuses a file named just MOL.
  const Case cases[] = {
      {"*.mol", "BENZOL.MOL", true},
      {"*.MOL", "benzol.mol", true},
      {"*.mol", "BENZOL.DAT", false},
      {"*.mol", "MOL", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.B", false},  // "*" leaves the extension blank
      {"?.MOL", "A.MOL", true},
      {"?.MOL", "AB.MOL", false},
      {"A?.MOL", "A.MOL", true},     // `?` also matches the end of the name
      {"A*X.MOL", "ABC.MOL", true},  // after `*` the rest of the part is ignored
      {"B*.D?T", "BIG.DAT", true},
      {"B*.D?T", "BIG.DOC", false},
      {"*.", "README", true},
      {"*.", "A.B", false},
      {"kaloskop.tab", "KALOSKOP.TAB", true},
      {"LONGNA~1.MOL", "longna~1.mol", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosNames, ValidEightThree) {
  // Valid means one to eight characters, then optionally one dot with one to three characters
  // after it. Letter case does not matter, but spaces, `+` and bytes outside ASCII are refused.
  const std::pair<const char*, bool> names[] = {
      {"KALOSKOP.TAB", true},
      {"kaloskop.cfg", true},
      {"A", true},
      {"A.B", true},
      {"Mixed.Mol", true},
      {"NAME~1.X", true},
      {"$A-1_(X)", true},
      {"TOOLONGNAME.MOL", false},
      {"A.MOLX", false},
      {"A.B.C", false},
      {".hidden", false},
      {"a b.mol", false},
      {"A.", false},
      {"", false},
      {"a+b.mol", false},
      {"\xC3\xA4.mol", false},
  };
  for (auto [name, valid] : names) EXPECT_EQ(dos::valid_83(name), valid) << name;
}

class DosSearch : public ::testing::Test {
 protected:
  // Runs after both members are built, since chdir needs the booted machine and the folder. A
  // failed assertion here keeps the test body from running in the wrong directory.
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
  // Names keep the case they have on the host, though the pattern ignores case. Capitals sort
  // before small letters, so "Caffeine.Mol" precedes "b.mol".
  EXPECT_EQ(search("*.mol"), (Names{"A.MOL", "Caffeine.Mol", "b.mol"}));  // host order
  EXPECT_EQ(search("*.DAT"), (Names{"water.dat"}));
  EXPECT_EQ(search("?.mol"), (Names{"A.MOL", "b.mol"}));
  EXPECT_EQ(search("*.xyz"), Names{});
  EXPECT_EQ(search("*", 0), (Names{"NOTES"}));
  dos::SearchRec rec;
  // 18 is the DOS code for "no more files", and a find_next after the failed search repeats it. 3
  // is "path not found", which tells a bad directory or drive from a pattern without matches.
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
    Names found;  // "hidden" stands for the hidden file's alias
  };
  // The mask adds entries and does not filter plain files out: FILE.MOL is in each row, while a
  // directory or hidden file needs its own bit. The read-only and archive bits bring in nothing
  // more here.
  const Case cases[] = {
      {0x00, {"FILE.MOL"}},
      {dos::attr_read_only | dos::attr_archive, {"FILE.MOL"}},
      {dos::attr_directory, {"DIR.MOL", "FILE.MOL"}},
      {dos::attr_hidden, {"FILE.MOL", "hidden"}},
      {dos::attr_any, {"DIR.MOL", "FILE.MOL", "hidden"}},
  };
  for (const Case& c : cases) {
    Names found = search("*.mol", c.mask);
    for (std::string& name : found)
      if (alias_of(name, "HI", "MOL")) name = "hidden";
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << int(c.mask);
  }
}

TEST_F(DosSearch, DotEntriesOfASubdirectory) {
  dir.write("A.TXT", "");
  EXPECT_EQ(search("*.*"), (Names{".", "..", "A.TXT"}));
  // The two dot entries count as directories, so a mask of 0 leaves them out.
  EXPECT_EQ(search("*.*", 0), (Names{"A.TXT"}));
}

TEST_F(DosSearch, LongNamesGetAliasesThatOpen) {
  dir.write("longname1.mol", "first");
  dir.write("longname2.mol", "second");
  dir.write("Very Long Name.Molecule", "third");
  dir.write("short.mol", "fourth");
  // Host order: 'V' sorts before 'l'; the extension ".Molecule" shows as MOL.
  const Names found = search("*.mol");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_TRUE(alias_of(found[0], "VE", "MOL")) << found[0];
  EXPECT_TRUE(alias_of(found[1], "LO", "MOL")) << found[1];
  EXPECT_TRUE(alias_of(found[2], "LO", "MOL")) << found[2];
  // Both aliases have the letters LO and the number 1, so the hash digits alone must tell them
  // apart.
  EXPECT_NE(found[1], found[2]);
  EXPECT_EQ(found[3], "short.mol");
  EXPECT_EQ(search("*.mol"), found);  // the same on every search
  EXPECT_EQ(search("*.MOL"), found);
  EXPECT_EQ(search("VE*.*"), (Names{found[0]}));
  std::string lower = found[2];
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  // Opening ignores case and takes either the alias or the long host name, so a file can be
  // reached under both.
  const std::pair<std::string, const char*> opens[] = {
      {found[1], "first"},         {lower, "second"},          {found[0], "third"},
      {"longname2.mol", "second"}, {"LONGNAME1.MOL", "first"}, {"SHORT.MOL", "fourth"},
  };
  for (const auto& [name, content] : opens) EXPECT_EQ(content_of(name), content) << name;
}

// An alias comes from its own host name: entries that come and go beside
// it, sorting before or after it, leave it as it was.
TEST_F(DosSearch, AliasesDoNotChangeWhenOtherEntriesComeAndGo) {
  dir.write("longname_b.dat", "b");
  const Names before = search("*.dat");
  ASSERT_EQ(before.size(), 1u);
  dir.write("longname_a.dat", "a");
  dir.write("longname_c.dat", "c");
  // This name fits 8.3 as it is and keeps its own name, although it begins with the same letters
  // as the aliased ones.
  dir.write("LONGNAME.DAT", "plain");
  const Names with_more = search("*.dat");
  ASSERT_EQ(with_more.size(), 4u);
  // Exactly one: the old alias is still listed, and neither newcomer has been given the same one.
  EXPECT_EQ(std::count(with_more.begin(), with_more.end(), before[0]), 1);
  EXPECT_EQ(content_of(before[0]), "b");
  std::remove((dir.path + "/longname_a.dat").c_str());
  std::remove((dir.path + "/longname_c.dat").c_str());
  EXPECT_EQ(search("*.dat"), (Names{"LONGNAME.DAT", before[0]}));
  EXPECT_EQ(content_of(before[0]), "b");
}

// A name once handed out stays with its entry: a newcomer whose alias
// would be the same takes the next number, whatever the host order.
TEST_F(DosSearch, OfTwoClashingAliasesTheFirstHandedOutKeepsIt) {
  // The first pair of names whose aliases clash, found by trying them one
  // at a time in a folder of their own.
  std::string first, second;
  {
    TempDir probe;
    std::map<std::string, std::string> seen;  // alias -> name
    // Four hex digits allow 65536 hashes, so names that share letters and extension must clash by
    // the 65537th at the latest. The limit of 100000 therefore only guards against a loop without
    // end.
    for (int i = 0; i < 100000 && second.empty(); ++i) {
      const std::string name = "zz-clash-" + std::to_string(i) + ".dat";
      probe.write(name, "");
      const std::vector<dos::Entry> one = dos::list_directory(probe.path);
      std::remove((probe.path + "/" + name).c_str());
      ASSERT_EQ(one.size(), 1u);
      // The alias it would have had alone: the number 1.
      std::string alias = one[0].dos;
      // An earlier name with the same hash may still hold number 1 although its file is gone, and
      // this one would then show ~2. Setting the digit back to 1 makes the two map keys equal, so
      // the clash is noticed.
      alias[alias.find('~') + 1] = '1';
      // emplace leaves an existing entry alone and returns its position, so on a clash
      // `at->second` is still the earlier name.
      const auto [at, fresh] = seen.emplace(alias, name);
      if (!fresh) {
        first = at->second;
        second = name;
      }
    }
  }
  ASSERT_FALSE(second.empty());
  // The later one in host order is handed out first.
  const std::string early = std::max(first, second), late = std::min(first, second);
  dir.write(early, "early");
  // This search hands out the alias, so it has to run before `late` is written; otherwise both
  // names would be new at once and the order of arrival would not be tested.
  const Names alone = search("*.dat");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alias_of(alone[0], "ZZ", "DAT", 1)) << alone[0];
  dir.write(late, "late");
  const Names both = search("*.dat");
  ASSERT_EQ(both.size(), 2u);
  // Host order lists `late` first; it gets the next number.
  EXPECT_EQ(both[1], alone[0]);
  // The first seven characters are the two letters, the four hash digits and the "~"; only the
  // number after them differs.
  EXPECT_EQ(both[0], alone[0].substr(0, 7) + "2.DAT");
  EXPECT_EQ(content_of(alone[0]), "early");
  EXPECT_EQ(content_of(both[0]), "late");
}

TEST_F(DosSearch, AliasesStayTheSameAcrossMachines) {
  dir.write("molecule-one.mol", "");
  dir.write("molecule-two.mol", "");
  const Names first = search("*.mol");
  pc::power_off();
  pc::testing::Booted again;
  // SetUp changed directory on the first machine only, so the new one needs its own chdir before a
  // relative pattern finds the folder.
  ASSERT_EQ(dos::chdir(dir.dos()), 0);
  EXPECT_EQ(search("*.mol"), first);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(alias_of(first[0], "MO", "MOL"));
  EXPECT_TRUE(alias_of(first[1], "MO", "MOL"));
}

TEST_F(DosSearch, AliasesAvoidNamesThatExist) {
  dir.write("longnamed.mol", "long");
  const Names alone = search("*.mol");
  ASSERT_EQ(alone.size(), 1u);
  // A real file named like the alias takes the name; the long one moves on.
  dir.write(alone[0], "real");
  // On the first machine the alias already belongs to the long name and would stay with it. A
  // fresh machine meets both files at once, and there the real name has to win.
  pc::power_off();
  pc::testing::Booted again;
  ASSERT_EQ(dos::chdir(dir.dos()), 0);
  const Names both = search("*.mol");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], alone[0]);
  EXPECT_TRUE(alias_of(both[1], "LO", "MOL", 2)) << both[1];
  EXPECT_EQ(content_of(both[0]), "real");
  EXPECT_EQ(content_of(both[1]), "long");
}

TEST_F(DosSearch, NamesEqualButForCaseStayApart) {
  dir.write("a.mol", "lower");
  dir.write("A.MOL", "upper");
  const Names found = search("*.mol");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "A.MOL");  // sorted by host name: 'A' < 'a'
  // "a.mol" fits 8.3, but DOS names ignore case and "A.MOL" already has that name. The alias has
  // one letter because only one stands before the dot.
  EXPECT_TRUE(alias_of(found[1], "A", "MOL")) << found[1];
  EXPECT_EQ(content_of(found[0]), "upper");
  EXPECT_EQ(content_of(found[1]), "lower");
}

TEST_F(DosSearch, AliasedDirectoriesInPaths) {
  dir.mkdir("molecule files");
  dir.write("molecule files/water.dat", "h2o");
  // 0x10 is the directory bit. "water.dat" lies one level down, so the list holds just the dot
  // entries and the aliased folder.
  const Names found = search("*.*", 0x10);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], ".");
  EXPECT_EQ(found[1], "..");
  const std::string alias = found[2];
  EXPECT_TRUE(alias_of(alias, "MO", "")) << alias;
  EXPECT_EQ(content_of(alias + "\\WATER.DAT"), "h2o");
  std::string lower = alias;
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  ASSERT_EQ(dos::chdir(lower), 0);
  // The current directory is reported with the alias in capitals, although chdir was given small
  // letters.
  EXPECT_EQ(dos::getdir(), dir.dos() + "\\" + alias);
  EXPECT_EQ(search("*.dat"), (Names{"water.dat"}));
  EXPECT_EQ(search(dir.dos() + "\\" + alias + "\\*.DAT"), (Names{"water.dat"}));
}

TEST_F(DosSearch, RootHasNoDotEntries) {
  const Names root = search("C:\\*.*");
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  // Relies on the host having a /tmp that appears in the root of C:.
  EXPECT_GT(std::count(root.begin(), root.end(), "tmp"), 0);
}

}  // namespace
