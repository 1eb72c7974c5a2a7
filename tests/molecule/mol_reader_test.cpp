/*
 * Checks what the reader of *.mol texts leaves in the global atom and bond lists. A test puts
 * together a header, atom lines and bond lines, mostly with the three helpers that place fields in
 * fixed columns, and hands the text to read_mol. The fixture frees the molecule loaded before,
 * writes the text to TEST.MOL and runs lies_ein_mol on it. The tests then look at atomzahl,
 * bindzahl, the atoms and bind, whose entries count from 1, or at the refusal kept in last.
 */
#include <gtest/gtest.h>

#include <string>

#include "molecule/model.h"
#include "molecule/readers.h"
#include "reader_fixture.h"

namespace {

using molecule::atomzahl;
using molecule::bind;
using molecule::bindzahl;
using moltest::format;

class MolReader : public moltest::ReaderTest {};

// Lines in the columns of the format.
std::string header(int atoms, int bonds) {
  // Counts end in columns 5 and 18, which puts ATOMS at column 7 and BONDS at column 20.
  return format("%5d ATOMS,%6d BONDS,     0 CHARGES\r\n", atoms, bonds);
}
std::string atom_line(int n, const char* name, double a, double b, double c) {
  // The name fills columns 7-10, padded with blanks on the right; the numbers fill 13-20, 22-29
  // and 31-38.
  return format("%5d %-4s  %8.4f %8.4f %8.4f\r\n", n, name, a, b, c);
}
std::string bond_line(int n, int a, int b, const char* kind) {
  // The atom numbers end in columns 11 and 17 and the kind starts in column 20. It is not padded,
  // so trailing blanks must be part of the argument.
  return format("%5d %5d %5d  %s\r\n", n, a, b, kind);
}

const char* const example =
    "    4 ATOMS,     3 BONDS\r\n"
    "    1 C        0.000    0.000   -0.530\r\n"
    "    2 O        0.000    0.000    0.677\r\n"
    "    3 H        0.000    0.939   -1.120\r\n"
    "    4 H        0.000   -0.939   -1.120\r\n"
    "    1     1     2  DOUBLE  \r\n"
    "    2     1     3\r\n"
    "    3     1     4\r\n"
    "    4     2     3  TRIPLE  \r\n";  // beyond the promised bonds: never read

TEST_F(MolReader, ReadsTheExampleWithItsAxesExchanged) {
  // ASSERT rather than EXPECT, since atom() dereferences entries of Patom that a failed read does
  // not provide.
  ASSERT_TRUE(read_mol(example));
  EXPECT_EQ(message(), "");
  ASSERT_EQ(atomzahl, 4);
  ASSERT_EQ(bindzahl, 3);
  EXPECT_EQ(atom(1).element.str(), "C   ");
  EXPECT_EQ(atom(2).element.str(), "O   ");
  // The first number of a line goes to zk, the second to yk and the third to xk: atom 3 is written
  // 0.000, 0.939, -1.120.
  EXPECT_DOUBLE_EQ(atom(3).zk, 0);
  EXPECT_DOUBLE_EQ(atom(3).yk, 0.939);
  EXPECT_DOUBLE_EQ(atom(3).xk, -1.12);
  EXPECT_DOUBLE_EQ(atom(2).xk, 0.677);
  const int ends[3][2] = {{1, 2}, {1, 3}, {1, 4}};
  // DOUBLE gives 4; the other two lines end after the second atom number, and a bond without a
  // kind gets 7.
  const int colours[3] = {4, 7, 7};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Bonds hold pointers to atoms; number_of turns one back into its place in the list, or 0 if
    // it points to none of them.
    EXPECT_EQ(number_of(bind[k].p1), ends[k - 1][0]);
    EXPECT_EQ(number_of(bind[k].p2), ends[k - 1][1]);
    EXPECT_EQ(bind[k].mehrfach, colours[k - 1]);
  }
}

TEST_F(MolReader, RejectsBadHeadersWithTheirMessage) {
  struct Case {
    const char* what;
    std::string header;
    const char* message;
  };
  const Case cases[] = {
      {"lower-case atoms", "    1 atoms,     0 BONDS\r\n", "*.mol - File corrupted!"},
      {"lower-case bonds", "    1 ATOMS,     0 bonds\r\n", "*.mol - File corrupted!"},
      {"words shifted", "   1 ATOMS,     0 BONDS\r\n", "*.mol - File corrupted!"},
      {"empty file", "", "*.mol - File corrupted!"},
      {"short header", "    1 ATOMS\r\n", "*.mol - File corrupted!"},
      {"1001 atoms", header(1001, 0), "too many atoms in *.mol - file"},
      {"1001 bonds", header(1, 1001), "too many atoms in *.mol - file"},
      {"negative atoms", header(-1, 0), "too many atoms in *.mol - file"},
      {"negative bonds", header(0, -1), "too many atoms in *.mol - file"},
      // Both checks fail: the first message only.
      {"both", "    1 atoms,  2000 BONDS\r\n", "*.mol - File corrupted!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_mol(c.header + atom_line(1, "C", 0, 0, 0)));
    EXPECT_EQ(last.refusal, c.message);
    // not_opened marks only a file that could not be opened; here the file was opened and its
    // contents were refused.
    EXPECT_FALSE(last.not_opened);
    EXPECT_TRUE(host.shown.empty()) << "a reader shows nothing itself";
  }
}

TEST_F(MolReader, AcceptsTheLargestCounts) {
  std::string text = header(1000, 1000);
  for (int k = 1; k <= 1000; ++k) text += atom_line(k, "C3", k * 0.001, 0, 0);
  // Atom numbers have three columns: bonds name atoms 1 to 999 only.
  for (int k = 1; k <= 1000; ++k) text += bond_line(k, k % 999 + 1, (k + 1) % 999 + 1, "SINGLE");
  ASSERT_TRUE(read_mol(text));
  EXPECT_EQ(atomzahl, 1000);
  EXPECT_EQ(bindzahl, 1000);
  EXPECT_DOUBLE_EQ(atom(1000).zk, 1.0);
  // Bond 998 is where the numbers wrap: 998 % 999 + 1 = 999 and 999 % 999 + 1 = 1.
  EXPECT_EQ(number_of(bind[998].p1), 999);
  EXPECT_EQ(number_of(bind[998].p2), 1);
}

TEST_F(MolReader, EmptyMolecule) {
  // Zero counts are a successful read, so the fixture also calls delete_pointerlist for a molecule
  // without atoms.
  ASSERT_TRUE(read_mol(header(0, 0)));
  EXPECT_EQ(atomzahl, 0);
  EXPECT_EQ(bindzahl, 0);
  EXPECT_EQ(message(), "");
}

TEST_F(MolReader, LeftAlignedCountsConvertToZero) {
  // Atom count "2   " reads 0: the atom lines are taken for bond lines, whose
  // atom numbers then name no atom.
  ASSERT_TRUE(read_mol(" 2    ATOMS,     2 BONDS\r\n" + atom_line(1, "C", 1, 2, 3) +
                       atom_line(2, "C", 1, 2, 3)));
  EXPECT_EQ(atomzahl, 0);
  // Columns 9-11 of both atom lines are blank and convert to 0, so neither promised bond is kept.
  EXPECT_EQ(bindzahl, 0);
}

TEST_F(MolReader, BondKindsAreComparedAsEightColumns) {
  struct Case {
    const char* kind;  // what follows column 19
    uint8_t mehrfach;
  };
  // Columns 20-27 must match in full, including case and trailing blanks; whatever matches no kind
  // gets 7, the same as SINGLE. AROMATICS still counts as AROMATIC because its S stands in column
  // 28.
  const Case cases[] = {
      {"DOUBLE  ", 4}, {"TRIPLE  ", 1}, {"AROMATIC", 6},  {"AMIDE   ", 11}, {"SINGLE  ", 7},
      {"DOUBLE", 7},  // line ends before column 27
      {"double  ", 7}, {"", 7},         {"AROMATICS", 6}, {"AMIDE", 7},     {" DOUBLE ", 7},
  };
  std::string text =
      header(2, int(std::size(cases))) + atom_line(1, "C", 0, 0, 0) + atom_line(2, "O", 0, 0, 1);
  for (size_t k = 0; k < std::size(cases); ++k) text += bond_line(int(k + 1), 1, 2, cases[k].kind);
  ASSERT_TRUE(read_mol(text));
  ASSERT_EQ(bindzahl, std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].kind);
    EXPECT_EQ(bind[k + 1].mehrfach, cases[k].mehrfach);
  }
}

TEST_F(MolReader, AtomFieldsComeFromExactlyTheirColumns) {
  //                  1         2         3
  //         123456789012345678901234567890123456789
  ASSERT_TRUE(read_mol(header(3, 0) + "    1 c3    -123.4567     1.5      2.5\r\n"
                                      "    2 Na+x       1.0     -2.0    3.0e1  9\r\n"
                                      "    3\r\n"));
  EXPECT_EQ(atom(1).element.str(), "c3  ");  // case kept as written
  EXPECT_DOUBLE_EQ(atom(1).zk, -123.456);    // column 21 is not read
  EXPECT_DOUBLE_EQ(atom(1).yk, 1.5);
  EXPECT_DOUBLE_EQ(atom(1).xk, 2.5);
  EXPECT_EQ(atom(2).element.str(), "Na+x");
  EXPECT_DOUBLE_EQ(atom(2).zk, 1.0);
  EXPECT_DOUBLE_EQ(atom(2).yk, -2.0);
  // An exponent is accepted, 3.0e1 being 30; the 9 in column 41 lies past the field, which ends in
  // column 38.
  EXPECT_DOUBLE_EQ(atom(2).xk, 30.0);
  // The line ends before the name columns, so the name is empty rather than four blanks.
  EXPECT_EQ(atom(3).element.str(), "");
  EXPECT_DOUBLE_EQ(atom(3).zk, 0);
}

TEST_F(MolReader, BondsNamingNoAtomAreLeftOut) {
  std::string text = header(3, 7) + atom_line(1, "C", 0, 0, 0) + atom_line(2, "C", 0, 0, 1) +
                     atom_line(3, "C", 0, 0, 2) + bond_line(1, 1, 2, "SINGLE") +
                     bond_line(2, 0, 2, "SINGLE") +       // atom 0
                     bond_line(3, 2, 4, "DOUBLE  ") +     // beyond atomzahl
                     "    4  1000     3\r\n" +            // reads 000 from columns 9-11
                     "    5  1002     3  DOUBLE  \r\n" +  // reads 002
                     "    6     x     3\r\n" +            // unconvertible
                     bond_line(7, 3, 1, "TRIPLE  ");
  ASSERT_TRUE(read_mol(text));
  ASSERT_EQ(bindzahl, 3);
  const int ends[3][2] = {{1, 2}, {2, 3}, {3, 1}};
  const int colours[3] = {7, 4, 1};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(number_of(bind[k].p1), ends[k - 1][0]);
    EXPECT_EQ(number_of(bind[k].p2), ends[k - 1][1]);
    EXPECT_EQ(bind[k].mehrfach, colours[k - 1]);
  }
}

TEST_F(MolReader, AShortFileGivesEmptyAtomsAndNoBonds) {
  ASSERT_TRUE(read_mol(header(3, 2) + atom_line(1, "O", 1, 2, 3)));
  EXPECT_EQ(atomzahl, 3);
  EXPECT_EQ(atom(1).element.str(), "O   ");
  // The promised count stands even when the lines run out: the missing atoms exist, with an empty
  // name and zero coordinates.
  for (int i : {2, 3}) {
    EXPECT_EQ(atom(i).element.str(), "");
    EXPECT_EQ(atom(i).xk, 0);
    EXPECT_EQ(atom(i).yk, 0);
    EXPECT_EQ(atom(i).zk, 0);
  }
  // Missing bond lines yield no atom numbers, so both promised bonds are dropped and the read
  // still succeeds.
  EXPECT_EQ(bindzahl, 0);
}

TEST_F(MolReader, UnixLineEndsAndControlZ) {
  // The blank after \x1a also ends the escape in the literal; a hex digit directly behind it would
  // become part of it.
  ASSERT_TRUE(
      read_mol("    2 ATOMS,     1 BONDS\n    1 C        1.000    0.000    0.000\n"
               "    2 C        2.000    0.000    0.000\x1a    1     1     2  DOUBLE  \n"));
  EXPECT_DOUBLE_EQ(atom(2).zk, 2.0);
  EXPECT_EQ(bindzahl, 0);  // the bond line stands after the end of the text
}

// Each atom carries its place in the file, which depth ordering keeps.
TEST_F(MolReader, AtomsAreNumberedInFileOrder) {
  // All three atoms share one position, so their numbers cannot stem from sorting by coordinates.
  ASSERT_TRUE(
      read_mol("    3 ATOMS,     0 BONDS\r\n"
               "    1 C        1.000    0.000    0.000\r\n"
               "    2 O        1.000    0.000    0.000\r\n"
               "    3 N        1.000    0.000    0.000\r\n"));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(atom(k).number, k);
}

}  // namespace
