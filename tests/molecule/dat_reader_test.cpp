/*
 * Assembles *.dat texts in memory line by line, passes them to read_dat and checks the molecule or
 * the refusal message that results. A text runs from a name line through bond lines and a
 * terminator to atom lines and a count. Results land in the shared atomzahl, bindzahl and bind,
 * which the next read_dat overwrites, so checks must follow their own read. Atoms and bonds are
 * numbered from 1. Several tests read many texts in a row without a reset between them, so they
 * also show that nothing of an earlier molecule stays behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "molecule/model.h"
#include "molecule/readers.h"
#include "reader_fixture.h"
#include "tests/support/molecules.h"

namespace {

using molecule::atomzahl;
using molecule::bind;
using molecule::bindzahl;
using moltest::format;

class DatReader : public moltest::ReaderTest {};

const char* const water = testsupport::water_dat;

// The first atom carries the element name and the second atom stands last. Passing b = 0 would end
// the line in ",0)).", just as the terminator does, and so end the bond list early.
std::string bond(int a, int b, const char* name = "C") {
  return format("chemical(m,b(%d,\"%s\",0,0,%d)).\r\n", a, name, b);
}
// Coordinates are written as integers in units of 1/2000: x = 4000 is read back as 2.0, and 757 as
// 0.3785.
std::string atom_at(int s, int x, int y, int z) {
  return format("a(%d,p(%d,%d,%d,0)).\r\n", s, x, y, z);
}
const char* const terminator = "chemical(m,b(0,\"\",0,0,0)).\r\n";
// The number in the file is one more than the number of atoms, so three atoms need count_line(4).
std::string count_line(int n) { return format("atom_count(%d).\r\n", n); }

// A file of the given bond lines and atom count, atoms 1..atoms on a line.
std::string molecule_file(const std::vector<std::pair<int, int>>& bonds, int atoms) {
  std::string text = "chemical_name(test).\r\n";
  for (auto [a, b] : bonds) text += bond(a, b);
  text += terminator;
  for (int s = 1; s <= atoms; ++s) text += atom_at(s, s * 2000, 0, 0);
  return text + count_line(atoms + 1);
}

TEST_F(DatReader, ReadsWaterAndMergesEachBondListedTwice) {
  ASSERT_TRUE(read_dat(water));
  EXPECT_EQ(message(), "");
  ASSERT_EQ(atomzahl, 3);
  EXPECT_EQ(atom(1).element.str(), "O");
  EXPECT_EQ(atom(2).element.str(), "H");
  EXPECT_EQ(atom(3).element.str(), "H");
  EXPECT_DOUBLE_EQ(atom(2).xk, 0.3785);
  EXPECT_DOUBLE_EQ(atom(2).yk, 0.293);
  EXPECT_DOUBLE_EQ(atom(2).zk, 0);
  EXPECT_DOUBLE_EQ(atom(3).xk, -0.3785);
  ASSERT_EQ(bindzahl, 2);
  EXPECT_EQ(number_of(bind[1].p1), 2);
  EXPECT_EQ(number_of(bind[1].p2), 1);
  EXPECT_EQ(number_of(bind[2].p1), 3);
  EXPECT_EQ(number_of(bind[2].p2), 1);
  EXPECT_EQ(bind[1].mehrfach, 7);
  EXPECT_EQ(bind[2].mehrfach, 7);
}

// A line loses its bond when a later line runs the opposite way. With 1-2, 2-1, 1-2 the first
// falls to the second and the second to the third, leaving one. Repeats in the same direction both
// stay, while 2-2 is its own reverse, so of two such lines only the last remains.
TEST_F(DatReader, MergingKeepsTheLaterOfTwoReversedLines) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> lines;
    std::vector<std::pair<int, int>> bonds;  // p1, p2 of the bonds kept
  };
  const Case cases[] = {
      {"reversed pair", {{1, 2}, {2, 1}}, {{2, 1}}},
      {"same direction twice", {{1, 2}, {1, 2}}, {{1, 2}, {1, 2}}},
      {"single line", {{1, 2}}, {{1, 2}}},
      {"three alternating", {{1, 2}, {2, 1}, {1, 2}}, {{1, 2}}},
      {"apart in the list", {{1, 2}, {2, 3}, {3, 2}, {2, 1}}, {{3, 2}, {2, 1}}},
      {"to itself", {{2, 2}, {2, 2}}, {{2, 2}}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three atoms cover the highest number used in the cases; a bond naming an atom beyond the
    // count would be passed over and upset the expected list.
    ASSERT_TRUE(read_dat(molecule_file(c.lines, 3)));
    // Asserted before the loop because the kept bonds are then indexed by the expected count.
    ASSERT_EQ(bindzahl, c.bonds.size());
    for (size_t k = 0; k < c.bonds.size(); ++k) {
      EXPECT_EQ(number_of(bind[k + 1].p1), c.bonds[k].first);
      EXPECT_EQ(number_of(bind[k + 1].p2), c.bonds[k].second);
    }
  }
}

TEST_F(DatReader, RejectsWithTheMessageOfEachFailure) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  std::string many_lines = "chemical_name(big).\r\n";
  for (int k = 0; k < 2002; ++k) many_lines += bond(1, 2);
  many_lines += terminator + count_line(3);
  std::string many_bonds = "chemical_name(big).\r\n";  // 1001 different bonds
  // Runs 2-1, 3-1 up to 1000-1, then 1-1, and at k = 1001 gives 2-1 again. Repeats in the same
  // direction do not merge, so 1001 bonds remain, one above the limit, while the atom numbers stay
  // within 1000.
  for (int k = 1; k <= 1001; ++k) many_bonds += bond(k % 1000 + 1, 1);
  many_bonds += terminator + count_line(1001);
  // Accepted counts run from 1 to 1001, so 0 and 1002 sit just outside. 65537 would become 1 if
  // cut to 16 bits, and a count of 1 is valid, so the range must be checked on the full number.
  // The std::string wrappers are needed because two character pointers cannot be added.
  const Case cases[] = {
      {"no name line", "chemical(m,b(1,\"C\",0,0,2)).\r\n", "*.dat file corrupted"},
      {"empty file", "", "*.dat file corrupted"},
      {"name line cut short", "chemical_nam(x).\r\nchemical(m,b(0,\"\",0,0,0)).\r\n",
       "*.dat file corrupted"},
      {"line 2 no fact", "chemical_name(x).\r\na(1,p(0,0,0,0)).\r\natom_count(2).\r\n",
       "file format not supported!"},
      {"line 2 missing", "chemical_name(x).\r\n", "file format not supported!"},
      {"no atom count", std::string("chemical_name(x).\r\n") + terminator + "a(1,p(0,0,0,0)).\r\n",
       "*.dat file corrupted"},
      {"count only in the terminator", "chemical_name(x).\r\n" + bond(1, 2) + count_line(3),
       "*.dat file corrupted"},
      {"ends inside the bonds", "chemical_name(x).\r\n" + bond(1, 2), "*.dat file corrupted"},
      {"atom count 0", std::string("chemical_name(x).\r\n") + terminator + count_line(0),
       "too many atoms or bonds!"},
      {"atom count 1002", std::string("chemical_name(x).\r\n") + terminator + count_line(1002),
       "too many atoms or bonds!"},
      {"atom count wraps", std::string("chemical_name(x).\r\n") + terminator + count_line(65537),
       "too many atoms or bonds!"},
      {"negative count", std::string("chemical_name(x).\r\n") + terminator + count_line(-5),
       "too many atoms or bonds!"},
      {"2002 bond lines", many_lines, "too many atoms or bonds!"},
      {"1001 bonds after merging", many_bonds, "too many atoms or bonds!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_dat(c.text));
    EXPECT_EQ(last.refusal, c.message);
    EXPECT_FALSE(last.not_opened);
    EXPECT_TRUE(host.shown.empty()) << "a reader shows nothing itself";
  }
}

TEST_F(DatReader, TheLargestCountsPass) {
  // 2001 lines: 1000 bonds listed from both ends, the first once more.
  std::string text = "chemical_name(big).\r\n";
  // The bonds form a ring: k % 1000 + 1 is the next atom, and at k = 1000 it returns to 1, so no
  // number exceeds the atom count.
  for (int k = 1; k <= 1000; ++k) text += bond(k, k % 1000 + 1) + bond(k % 1000 + 1, k);
  text += bond(1, 2) + terminator;
  for (int s = 1; s <= 1000; ++s) text += atom_at(s, s, -s, 2 * s);
  text += count_line(1001);
  ASSERT_TRUE(read_dat(text));
  EXPECT_EQ(atomzahl, 1000);
  EXPECT_EQ(bindzahl, 1000);
  EXPECT_DOUBLE_EQ(atom(1000).xk, 0.5);
  EXPECT_DOUBLE_EQ(atom(1000).yk, -0.5);
  EXPECT_DOUBLE_EQ(atom(1000).zk, 1.0);
  EXPECT_EQ(number_of(bind[bindzahl].p1), 1);  // the extra line stays, last
  EXPECT_EQ(number_of(bind[bindzahl].p2), 2);
}

// The list ends at a line whose fifth and fourth last characters are ",0". In "0,0,0))." those are
// the comma and zero before ")).", and trailing blanks shift the positions.
TEST_F(DatReader, TerminatorTestIncludesTrailingBlanks) {
  struct Case {
    const char* line2;
    int bonds;
  };
  const Case cases[] = {
      {"chemical(m,b(1,\"C\",0,0,2)),0   ", 0},  // ",0" is 5th and 4th last with the blanks
      {"chemical(m,b(1,\"C\",0,0,2)),0", 1},     // without them it is a bond line
      {"chemical(m,b(0,\"\",0,0,0)).", 0},
      {"chemical(m,b(1,\"C\",0,0,2)).  ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line2);
    std::string text = std::string("chemical_name(x).\r\n") + c.line2 + "\r\n" + terminator +
                       atom_at(1, 2000, 0, 0) + atom_at(2, 4000, 0, 0) + count_line(3);
    ASSERT_TRUE(read_dat(text));
    EXPECT_EQ(bindzahl, c.bonds);
    EXPECT_DOUBLE_EQ(atom(2).xk, 2.0);
  }
}

// The name belongs to the first atom of a line, and a later line replaces it whole: "Cl" leaves
// nothing of "Carbon".
TEST_F(DatReader, ElementNames) {
  std::string text = "chemical_name(x).\r\n" + bond(1, 2, "Carbon") + bond(2, 1, "N") +
                     bond(1, 2, "Cl") + bond(2, 3, "O") + terminator + atom_at(1, 0, 0, 0) +
                     atom_at(2, 0, 0, 0) + atom_at(3, 0, 0, 0) + count_line(4);
  ASSERT_TRUE(read_dat(text));
  EXPECT_EQ(atom(1).element.str(), "Cl");  // the last line naming it as first atom
  EXPECT_EQ(atom(2).element.str(), "O");
  EXPECT_EQ(atom(3).element.str(), "");  // only ever a second atom
  // Names are cut to four characters. The text also has no atom lines at all, and is still
  // accepted.
  ASSERT_TRUE(
      read_dat("chemical_name(x).\r\n" + bond(1, 2, "Carbon") + terminator + count_line(3)));
  EXPECT_EQ(atom(1).element.str(), "Carb");
}

TEST_F(DatReader, AtomLines) {
  std::string text = "chemical_name(x).\r\n" + bond(1, 2) + terminator +
                     atom_at(2, 757, -757, 4000) +
                     "chemical(stray).\r\n" +  // passed over among the atom lines
                     atom_at(2, 2000, 0, 0) +  // repeats atom 2: overwrites
                     atom_at(9, 1, 1, 1) +     // no such atom: the third and last line read
                     count_line(4) + atom_at(3, 1, 1, 1);  // beyond the lines read
  ASSERT_TRUE(read_dat(text));
  ASSERT_EQ(atomzahl, 3);
  EXPECT_DOUBLE_EQ(atom(2).xk, 1.0);
  EXPECT_DOUBLE_EQ(atom(2).yk, 0);
  for (int i : {1, 3}) {  // no line places them
    SCOPED_TRACE(i);
    EXPECT_EQ(atom(i).xk, 0);
    EXPECT_EQ(atom(i).yk, 0);
    EXPECT_EQ(atom(i).zk, 0);
  }
  EXPECT_EQ(atom(3).element.str(), "");
}

TEST_F(DatReader, LinesNamingNoAtomArePassedOver) {
  // The first line loses its bond to the reversed last one, yet still gives atom 1 its element
  // "O". The atom line for 0 places nothing but counts as one of the two lines read.
  std::string text = "chemical_name(x).\r\n" + bond(1, 2, "O") + bond(0, 2, "N") + bond(2, 7, "S") +
                     "chemical(m,b(2,\"S\",0,0,x)).\r\n" + "chemical(m,b(x,\"P\",0,0,1)).\r\n" +
                     bond(2, 1, "H") + terminator + atom_at(1, 2000, 0, 0) +
                     atom_at(0, 4000, 0, 0) + atom_at(2, 6000, 0, 0) + count_line(3);
  ASSERT_TRUE(read_dat(text));
  EXPECT_EQ(atom(1).element.str(), "O");
  EXPECT_EQ(atom(2).element.str(), "H");
  ASSERT_EQ(bindzahl, 1);
  EXPECT_EQ(number_of(bind[1].p1), 2);
  EXPECT_EQ(number_of(bind[1].p2), 1);
  EXPECT_DOUBLE_EQ(atom(1).xk, 1.0);
  EXPECT_DOUBLE_EQ(atom(2).xk, 0);  // its line comes after the two lines read
}

TEST_F(DatReader, CountOfOneGivesAnEmptyMolecule) {
  ASSERT_TRUE(read_dat(std::string("chemical_name(x).\r\n") + terminator + count_line(1)));
  EXPECT_EQ(atomzahl, 0);
  EXPECT_EQ(bindzahl, 0);
}

}  // namespace
