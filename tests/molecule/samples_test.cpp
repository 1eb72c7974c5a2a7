// The real molecules shipped in data/molecules (Open Babel's Alchemy output).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "reader_fixture.h"

namespace {

namespace fs = std::filesystem;

// directory_iterator gives entries in no fixed order, so the list is sorted to make failures
// repeat in the same sequence. The extension match is case-sensitive.
std::vector<fs::path> sample_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(KALOSKOP_SOURCE_DIR "/data/molecules"))
    if (entry.path().extension() == ".alc") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The counts as the header states them: "  847 ATOMS,   865 BONDS, ..."
void header_counts(const std::string& text, int& atoms, int& bonds) {
  // Without a line end, find gives npos and substr takes the whole text. The comma sticks to the
  // word, so "847 ATOMS, 865" yields 847, "ATOMS," and 865.
  std::istringstream header(text.substr(0, text.find('\n')));
  std::string word;
  header >> atoms >> word >> bonds;
}

class Samples : public moltest::ReaderTest {
 protected:
  void TearDown() override {
    molecule::free_perisys();
    ReaderTest::TearDown();
  }
};

TEST_F(Samples, EveryFileIsReadWithItsHeaderCounts) {
  const auto files = sample_files();
  ASSERT_GE(files.size(), 15u);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = contents(path);
    int atoms = -1, bonds = -1;
    header_counts(text, atoms, bonds);
    // Stops here when the header did not parse: a failed extraction leaves atoms at 0 or -1, and
    // the comparisons below would mean nothing.
    ASSERT_GT(atoms, 0);
    ASSERT_TRUE(read_mol(text));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(molecule::atomzahl, atoms);
    EXPECT_EQ(molecule::bindzahl, bonds);
    // Atoms and bonds are numbered from 1. A 0 from number_of would mean a bond end that names no
    // atom.
    for (int k = 1; k <= molecule::bindzahl; ++k) {
      ASSERT_NE(number_of(molecule::bind[k].p1), 0) << "bond " << k;
      ASSERT_NE(number_of(molecule::bind[k].p2), 0) << "bond " << k;
    }
    EXPECT_FALSE(atom(1).element.empty());
  }
}

TEST_F(Samples, EveryAtomTypeHasItsOwnTableEntry) {
  std::ifstream in(KALOSKOP_SOURCE_DIR "/data/KALOSKOP.TAB", std::ios::binary);
  std::ostringstream table;
  table << in.rdbuf();
  dir.write("KALOSKOP.TAB", table.str());
  molecule::read_perisys();

  std::set<std::string> types;
  for (const fs::path& path : sample_files()) {
    ASSERT_TRUE(read_mol(contents(path))) << path;
    for (int i = 1; i <= molecule::atomzahl; ++i) types.insert(atom(i).element.str());
  }
  EXPECT_GE(types.size(), 8u);
  // Taken by value because the set's strings are const and the loop turns a-z into capitals before
  // comparing with the table.
  for (std::string type : types) {
    SCOPED_TRACE("atom type \"" + type + "\"");
    for (char& ch : type)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    // Table entries start at 1, which leaves 0 free to mean "not found"; the search stops at the
    // first match.
    int found = 0;
    for (int j = 1; j <= molecule::maxele && found == 0; ++j)
      if (molecule::element[j].bezeich == type) found = j;
    EXPECT_NE(found, 0);
  }
}

}  // namespace
