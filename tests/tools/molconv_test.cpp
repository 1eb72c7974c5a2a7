// The converter: files in the formats chemists have, through Open Babel, to
// the viewer's two formats, read back by the viewer's own readers; the
// converter program's names, refusals and messages; and the first picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert.h"
#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/dos/dirsearch.h"
#include "pc/testing/test_host.h"
#include "state/optrec.h"
#include "tests/support/kaloskop_run.h"
#include "tests/support/molecules.h"

namespace {

// ---- fixtures, one per input format ----

// Two molecules: propiolamide (a triple, a double and an amide bond) and
// cisplatin (a metal with four bonds), no hydrogens.
const char* const two_molecules_sdf = R"(propiolamide
  Kaloskop01012500003D

  5  4  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.6500    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.2500    1.0500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    3.3500   -1.1500    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  3  0  0  0  0
  2  3  1  0  0  0  0
  3  4  2  0  0  0  0
  3  5  1  0  0  0  0
M  END
$$$$
cisplatin
  Kaloskop01012500003D

  5  4  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Pt  0  0  0  0  0  0  0  0  0  0  0  0
    2.3000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    2.3000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
   -2.0500    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000   -2.0500    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  1  3  1  0  0  0  0
  1  4  1  0  0  0  0
  1  5  1  0  0  0  0
M  END
$$$$
)";

// Benzene without hydrogens in a tilted plane, with aromatic bonds.
std::string benzene_mol2() {
  // The counts in the header, 6 atoms and 6 bonds, must agree with the two loops below, which
  // write one line per k.
  std::string s = "@<TRIPOS>MOLECULE\nbenzene\n 6 6 0 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n";
  for (int k = 0; k < 6; ++k) {
    // The atoms stand 60 degrees apart at radius 1.39. In a regular hexagon the side equals the
    // radius, so neighbours are 1.39 apart too.
    const double a = k * M_PI / 3, u = 1.39 * std::cos(a), v = 1.39 * std::sin(a);
    // The ring's plane holds (1, 0, 1)/sqrt 2 and (0, 1, 0): tilted 45 degrees.
    char line[128];
    // The same u goes into x and z, each divided by the root of 2, so the distance along the
    // tilted axis stays u. The first atom has u = 1.39 and v = 0 and is written as 0.9829, 0.0000,
    // 0.9829.
    std::snprintf(line, sizeof line, "%7d C%d %10.4f %10.4f %10.4f C.ar 1 BEN 0.0\n", k + 1, k + 1,
                  u / std::sqrt(2.0), v, u / std::sqrt(2.0));
    s += line;
  }
  s += "@<TRIPOS>BOND\n";
  // The modulo closes the ring: k = 5 writes bond 6 from atom 6 to atom 1.
  for (int k = 0; k < 6; ++k)
    s += std::to_string(k + 1) + " " + std::to_string(k + 1) + " " +
         std::to_string((k + 1) % 6 + 1) + " ar\n";
  return s;
}

// Only elements and positions, so the bonds have to come from distances: 1.21 between C and O,
// about 1.09 from C to each H. The two hydrogens are too far apart to be joined.
const char* const formaldehyde_xyz =
    "4\nformaldehyde\nC 0 0 0\nO 1.21 0 0\nH -0.55 0.94 0\nH -0.55 -0.94 0\n";

// Glycine's heavy atoms as ATOM records without CONECT.
const char* const glycine_pdb =
    "ATOM      1  N   GLY A   1      -1.195   0.464   0.000  1.00  0.00           N\n"
    "ATOM      2  CA  GLY A   1       0.000  -0.366   0.000  1.00  0.00           C\n"
    "ATOM      3  C   GLY A   1       1.252   0.487   0.000  1.00  0.00           C\n"
    "ATOM      4  O   GLY A   1       1.220   1.712   0.000  1.00  0.00           O\n"
    "ATOM      5  OXT GLY A   1       2.395  -0.204   0.000  1.00  0.00           O\n"
    "END\n";

// Two listed sites only; the space group yields the rest of the cell. Sodium and chlorine
// neighbours are half a cell edge apart, 5.6402 / 2 = 2.8201, which the crystal test checks.
const char* const rock_salt_cif = R"(data_NaCl
_cell_length_a 5.6402
_cell_length_b 5.6402
_cell_length_c 5.6402
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F m -3 m'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Na1 Na 0.0 0.0 0.0
Cl1 Cl 0.5 0.5 0.5
)";

// Writes the text into the test's folder, reads it through the converter and turns each molecule
// face-on (the false is "do not keep the file's axes"). With default options the name's extension
// is what tells the format, so callers must pick it to suit the text.
std::vector<molconv::Converted> convert(const pc::testing::TempDir& dir, const std::string& name,
                                        const std::string& text,
                                        const molconv::ReadOptions& options = {}) {
  std::vector<molconv::Converted> out;
  std::string error;
  // A fatal assertion needs a void function, so a failed reading is only recorded here and the
  // list is still returned. Callers therefore assert its size before they index it.
  EXPECT_TRUE(molconv::read_file(dir.write(name, text), options, out, error)) << error;
  for (molconv::Converted& c : out) molconv::orient(c.molecule, false);
  return out;
}

// Looks for a part of a line, so the tests pin down the telling words of a warning and not its
// full wording. An empty list mentions nothing.
bool mentions(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// ---- through the program's own readers ----

class RoundTrip : public ::testing::Test {
 protected:
  // The file type is global state of the viewer, so it is set before each test of this fixture
  // rather than relied on from an earlier one.
  void SetUp() override { state::option.filetype = "*.mol"; }
  // Stores the content as a host file and opens it by its DOS path. The reader leaves the molecule
  // in the viewer's globals (atomzahl, Patom, bindzahl, bind), which hold one molecule at a time;
  // callers clear them with delete_pointerlist after checking.
  molecule::ReadResult read_back(const std::string& name, const std::string& content, bool dat) {
    dir.write(name, content);
    const std::string path = dir.dos() + "\\" + name;
    return dat ? molecule::lies_ein_dat(path) : molecule::lies_ein_mol(path);
  }
  // Finds an atom by pointer identity, since the viewer's bonds point at atoms while the
  // converter's bonds number them from 1. The result 0 for a stranger cannot equal a valid atom
  // number, so a wrong pointer fails the comparison.
  static int index_of(molecule::ptatom p) {
    for (int i = 1; i <= molecule::atomzahl; ++i)
      if (molecule::Patom[i] == p) return i;
    return 0;
  }
  // Writes both formats and checks that each reads back as `m`: the names,
  // the bonds and their kinds (*.mol) and one and the same placement,
  // screen x = -xk, screen y = yk, depth = zk.
  void expect_round_trip(const molconv::Molecule& m) {
    std::string mol, dat, error;
    ASSERT_TRUE(molconv::write_mol(m, mol, error)) << error;
    ASSERT_TRUE(molconv::write_dat(m, dat, error)) << error;
    for (bool as_dat : {false, true}) {
      SCOPED_TRACE(as_dat ? "*.dat" : "*.mol");
      const molecule::ReadResult read =
          read_back(as_dat ? "X.DAT" : "X.MOL", as_dat ? dat : mol, as_dat);
      ASSERT_TRUE(read.read) << read.refusal;
      // The counts are fatal checks because the loops below index Patom and bind by the
      // converter's own sizes.
      ASSERT_EQ(molecule::atomzahl, m.atoms.size());
      ASSERT_EQ(molecule::bindzahl, m.bonds.size());
      for (size_t k = 0; k < m.atoms.size(); ++k) {
        const molecule::tatom& a = *molecule::Patom[k + 1];
        // The two formats name atoms differently: *.dat carries the element symbol, *.mol the atom
        // type in a field four wide, so "C2" is expected back as "C2" and two blanks.
        EXPECT_EQ(a.element.str(),
                  as_dat ? m.atoms[k].symbol : (m.atoms[k].type + "    ").substr(0, 4));
        // The tolerance follows from the coarser format. *.dat stores whole multiples of 1/2000,
        // so rounding can shift a coordinate by 0.00025; the four decimals of *.mol shift it by at
        // most 0.00005.
        EXPECT_NEAR(-a.xk, m.atoms[k].x, 0.0003);
        EXPECT_NEAR(a.yk, m.atoms[k].y, 0.0003);
        EXPECT_NEAR(a.zk, m.atoms[k].z, 0.0003);
      }
      for (size_t k = 0; k < m.bonds.size(); ++k) {
        const molecule::tbind& b = molecule::bind[k + 1];
        // A *.dat file lists a bond twice, once from each end, yet it must come back as a single
        // bond, with its ends in the converter's order.
        EXPECT_EQ(index_of(b.p1), m.bonds[k].a);
        EXPECT_EQ(index_of(b.p2), m.bonds[k].b);
        const std::string& kind = m.bonds[k].kind;
        // The viewer keeps a bond's kind as its line colour. The lines of *.dat have no place for
        // the kind, so there each bond is expected in the colour of a single one, 7.
        const int colour = as_dat               ? 7
                           : kind == "DOUBLE"   ? 4
                           : kind == "TRIPLE"   ? 1
                           : kind == "AROMATIC" ? 6
                           : kind == "AMIDE"    ? 11
                                                : 7;
        EXPECT_EQ(b.mehrfach, colour) << kind;
      }
      // Empties the viewer's atom list so that the second format is not read on top of the first.
      molecule::delete_pointerlist();
    }
  }
  pc::testing::Booted pc;
  pc::testing::TempDir dir;
};

// The kinds as a multiset: how often each occurs counts, the order of the bonds does not.
std::multiset<std::string> kinds(const molconv::Molecule& m) {
  std::multiset<std::string> k;
  for (const molconv::Bond& b : m.bonds) k.insert(b.kind);
  return k;
}

// Joins type and symbol into one string, such as "PT/Pt", so that a right type on a wrong element
// is noticed.
std::multiset<std::string> types(const molconv::Molecule& m) {
  std::multiset<std::string> t;
  for (const molconv::Atom& a : m.atoms) t.insert(a.type + "/" + a.symbol);
  return t;
}

// Covers a file with several molecules, each of which is then taken through both formats. The
// order of the results must be that of the file.
TEST_F(RoundTrip, SdfOfTwoMoleculesKeepsMetalAndBondKinds) {
  const auto read = convert(dir, "two.sdf", two_molecules_sdf);
  ASSERT_EQ(read.size(), 2u) << "one per molecule";
  EXPECT_EQ(read[0].title, "propiolamide");
  EXPECT_EQ(read[1].title, "cisplatin");
  // The file gives the C-N bond plain order 1. AMIDE has to be worked out from its surroundings, a
  // carbon that also has a double-bonded oxygen.
  EXPECT_EQ(kinds(read[0].molecule),
            (std::multiset<std::string>{"TRIPLE", "SINGLE", "DOUBLE", "AMIDE"}));
  // Metals and halogens get the symbol in capitals as their type, while nitrogen gets one that
  // tells its geometry.
  EXPECT_EQ(types(read[1].molecule),
            (std::multiset<std::string>{"PT/Pt", "CL/Cl", "CL/Cl", "N3/N", "N3/N"}));
  EXPECT_TRUE(mentions(read[1].warnings, "no hydrogens"));
  EXPECT_FALSE(mentions(read[1].warnings, "perceived")) << "the file lists its bonds";
  for (const auto& c : read) {
    SCOPED_TRACE(c.title);
    expect_round_trip(c.molecule);
  }
}

// The input ring lies tilted, so this passes only if orient turns it and does not merely shift it.
TEST_F(RoundTrip, Mol2AromaticRingOpensFaceOn) {
  const auto read = convert(dir, "benzene.mol2", benzene_mol2());
  ASSERT_EQ(read.size(), 1u);
  const molconv::Molecule& m = read[0].molecule;
  EXPECT_EQ(kinds(m), (std::multiset<std::string>{"AROMATIC", "AROMATIC", "AROMATIC", "AROMATIC",
                                                  "AROMATIC", "AROMATIC"}));
  // Turned into the screen's plane, centred: every depth 0, the ring's
  // radius kept.
  for (const molconv::Atom& a : m.atoms) {
    // The bound can be this tight although the file has four decimals: x and z of each atom are
    // printed from the same number, so the rounded points still lie exactly in the plane x = z.
    EXPECT_NEAR(a.z, 0, 1e-6);
    // Rounding to four decimals does change the radius slightly, hence the wider tolerance than
    // for the depth.
    EXPECT_NEAR(std::hypot(a.x, a.y), 1.39, 1e-3);
  }
  expect_round_trip(m);
}

// Neither input lists bonds, so both their places and their orders must be derived. In glycine the
// two C-O distances are about 1.23 and 1.34, and the one double bond expected goes with the
// shorter.
TEST_F(RoundTrip, XyzAndPdbWithoutBondsGetThemPerceived) {
  struct Case {
    const char* file;
    const char* text;
    size_t atoms;
    std::multiset<std::string> kinds;
  };
  const Case cases[] = {
      {"formaldehyde.xyz", formaldehyde_xyz, 4, {"DOUBLE", "SINGLE", "SINGLE"}},
      {"glycine.pdb", glycine_pdb, 5, {"SINGLE", "SINGLE", "DOUBLE", "SINGLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto read = convert(dir, c.file, c.text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].molecule.atoms.size(), c.atoms);
    EXPECT_EQ(kinds(read[0].molecule), c.kinds);
    EXPECT_TRUE(mentions(read[0].warnings, "bonds perceived from distances"));
    expect_round_trip(read[0].molecule);
  }
}

// The cell is written with its whole border, so that atoms on corners, edges and faces appear on
// both sides. That is why there are more atoms than the 8 a rock salt cell holds by count.
TEST_F(RoundTrip, CrystalGivesOneUnitCellWithBonds) {
  const auto read = convert(dir, "salt.cif", rock_salt_cif);
  ASSERT_EQ(read.size(), 1u);
  const molconv::Molecule& m = read[0].molecule;
  // The 3 x 3 x 3 points of the cube's corners, edges, faces and centre,
  // each joined to its neighbours 2.82 apart.
  ASSERT_EQ(m.atoms.size(), 27u);
  // Three points in a row give 2 bonds, and there are 9 such rows in each of 3 directions: 2 x 9 x
  // 3 = 54.
  EXPECT_EQ(m.bonds.size(), 54u);
  std::map<std::string, int> count;
  for (const molconv::Atom& a : m.atoms) ++count[a.symbol];
  EXPECT_EQ(count["Na"] + count["Cl"], 27);
  // The ion at the origin takes the 8 corners and 6 face centres, 14 in all; the other takes the
  // 12 edge middles and the centre, 13. Either may be the sodium, depending on where the cell is
  // cut.
  EXPECT_TRUE(count["Na"] == 13 || count["Na"] == 14) << count["Na"];
  for (const molconv::Bond& b : m.bonds) {
    // Bonds number atoms from 1, the vector from 0.
    const molconv::Atom &p = m.atoms[b.a - 1], &q = m.atoms[b.b - 1];
    EXPECT_NE(p.symbol, q.symbol);
    EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 2.8201, 1e-3);
  }
  EXPECT_TRUE(mentions(read[0].warnings, "unit cell"));
  expect_round_trip(m);
}

// A SMILES string has neither positions nor explicit hydrogens, so both must be generated: 6
// carbons and 6 hydrogens, with 6 ring bonds and 6 C-H bonds.
TEST_F(RoundTrip, SmilesGetsCoordinatesAndHydrogens) {
  std::vector<molconv::Converted> read;
  std::string error;
  ASSERT_TRUE(molconv::read_smiles("c1ccccc1", {}, read, error)) << error;
  ASSERT_EQ(read.size(), 1u);
  molconv::Molecule& m = read[0].molecule;
  // read_smiles is called without the convert helper, so the turning that the helper does has to
  // be done here, before the depths are checked.
  molconv::orient(m, false);
  ASSERT_EQ(m.atoms.size(), 12u);
  EXPECT_EQ(m.bonds.size(), 12u);
  EXPECT_TRUE(mentions(read[0].warnings, "3-D coordinates generated"));
  EXPECT_TRUE(mentions(read[0].warnings, "6 hydrogens added"));
  for (const molconv::Bond& b : m.bonds) {
    const molconv::Atom &p = m.atoms[b.a - 1], &q = m.atoms[b.b - 1];
    const double length = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
    // Only two expected lengths are needed: a bond between two carbons belongs to the ring, and
    // one with a hydrogen in it is a C-H bond.
    const double expected = p.symbol == "C" && q.symbol == "C" ? 1.39 : 1.09;
    EXPECT_NEAR(length, expected, 0.05);
  }
  for (const molconv::Atom& a : m.atoms) {
    EXPECT_NEAR(a.z, 0, 0.05) << "flat, face-on";
  }
  expect_round_trip(m);
}

// Ethanol drawn flat, as a 2-D SDF without the 3D mark gives it.
const char* const ethanol_2d_sdf = R"(ethanol
  Kaloskop01012500002D

  3  2  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  2  3  1  0  0  0  0
M  END
$$$$
)";

// The drawing has only the three heavy atoms. Ethanol's 6 hydrogens bring it to 9 atoms, and the 2
// drawn bonds to 8.
TEST_F(RoundTrip, TwoDimensionalDrawingGetsDepth) {
  const auto read = convert(dir, "ethanol.sdf", ethanol_2d_sdf);
  ASSERT_EQ(read.size(), 1u);
  const molconv::Molecule& m = read[0].molecule;
  EXPECT_TRUE(mentions(read[0].warnings, "3-D coordinates generated from a 2-D drawing"));
  EXPECT_TRUE(mentions(read[0].warnings, "6 hydrogens added"));
  ASSERT_EQ(m.atoms.size(), 9u);
  EXPECT_EQ(m.bonds.size(), 8u);
  // Tetrahedral carbons: the hydrogens stand out of the drawing's plane.
  double depth = 0;
  // The depth is measured after orient has put the smallest spread into z. More than 0.5 even
  // there means that the molecule is solid in all directions and not a flat drawing that was
  // tilted.
  for (const molconv::Atom& a : m.atoms) depth = std::max(depth, std::fabs(a.z));
  EXPECT_GT(depth, 0.5);
  expect_round_trip(m);
}

// This input already names its atom types and bond kinds; they must come through as they were, C1
// for the two carbons of the triple bond among them.
TEST_F(RoundTrip, AlchemyInputKeepsItsTypesAndKinds) {
  const auto read = convert(dir, "ethyne.alc", testsupport::ethyne_alc);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(types(read[0].molecule), (std::multiset<std::string>{"C1/C", "C1/C", "H/H", "H/H"}));
  EXPECT_EQ(kinds(read[0].molecule), (std::multiset<std::string>{"TRIPLE", "SINGLE", "SINGLE"}));
  expect_round_trip(read[0].molecule);
}

// Every element up to seaborgium, converted, finds an entry of its own in
// the shipped table in both formats: none falls to the unknown element's
// colour (112) and size.
TEST_F(RoundTrip, EveryElementFindsItsOwnTableEntry) {
  const std::string symbols =
      "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
      "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
      "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am "
      "Cm Bk Cf Es Fm Md No Lr Rf Db Sg";
  std::istringstream in(symbols);
  std::vector<std::string> elements;
  for (std::string e; in >> e;) elements.push_back(e);
  ASSERT_EQ(elements.size(), 106u);
  // One atom of each on a grid 6 angstroms apart: no bonds between them.
  std::string xyz = std::to_string(elements.size()) + "\nall\n";
  // Ten atoms to a row: the last one, k = 105, stands at x = 30, y = 60. The wide spacing keeps
  // the bond perception from joining anything, which is checked below.
  for (size_t k = 0; k < elements.size(); ++k)
    xyz += elements[k] + " " + std::to_string(6 * (k % 10)) + " " + std::to_string(6 * (k / 10)) +
           " 0\n";
  const auto read = convert(dir, "all.xyz", xyz);
  ASSERT_EQ(read.size(), 1u);
  const molconv::Molecule& m = read[0].molecule;
  ASSERT_EQ(m.atoms.size(), elements.size());
  EXPECT_TRUE(m.bonds.empty());
  EXPECT_FALSE(mentions(read[0].warnings, "no entry"));

  dir.write("KALOSKOP.TAB", testsupport::read_file(KALOSKOP_SOURCE_DIR "/data/KALOSKOP.TAB"));
  // read_perisys is given no path, so the table is copied into the test's folder and that folder
  // made the current one before the call.
  ASSERT_EQ(pc::dos::chdir(dir.dos()), 0);
  // The table has to be loaded before element_entry is asked, and stays loaded for both formats
  // until free_perisys at the end.
  molecule::read_perisys();
  std::string mol, dat, error;
  ASSERT_TRUE(molconv::write_mol(m, mol, error)) << error;
  ASSERT_TRUE(molconv::write_dat(m, dat, error)) << error;
  for (bool as_dat : {false, true}) {
    SCOPED_TRACE(as_dat ? "*.dat" : "*.mol");
    ASSERT_TRUE(read_back(as_dat ? "ALL.DAT" : "ALL.MOL", as_dat ? dat : mol, as_dat).read);
    for (int i = 1; i <= molecule::atomzahl; ++i) {
      // The lookup is told the format because the two name the element differently, by atom type
      // or by symbol. Each atom must find its entry under the very text that was read back.
      const int found = molecule::element_entry(molecule::Patom[i]->element.view(), as_dat);
      SCOPED_TRACE(elements[size_t(i - 1)]);
      // Entry 0 stands for "not found", so it must be ruled out before the entry's colour and
      // symbol are looked at.
      ASSERT_NE(found, 0);
      EXPECT_NE(molecule::element[found].farbe, 112);
      // Symbols in the table are two characters wide: "H" is compared as "H" and a blank, "He" as
      // it is. This catches a lookup that lands on another element's entry.
      EXPECT_EQ(molecule::element[found].symbol.str(),
                (elements[size_t(i - 1)] + " ").substr(0, 2));
    }
    molecule::delete_pointerlist();
  }
  molecule::free_perisys();
}

// Without the turn the coordinates may change by the shift alone; with it they may change by a
// rotation but not by a reflection, which would turn a chiral molecule into its mirror image.
TEST(Orient, KeepAxesOnlyCentresAndTurningIsProper) {
  molconv::Molecule m;
  // A chiral arrangement: three arms of different lengths along x, y, z.
  m.atoms = {{"C", "C", 1, 1, 1}, {"C", "C", 5, 1, 1}, {"N", "N", 1, 3, 1}, {"O", "O", 1, 1, 2}};
  molconv::Molecule kept = m;
  molconv::orient(kept, true);
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    // The centre is the plain mean of the positions, not weighted by element: x (1 + 5 + 1 + 1) /
    // 4 = 2, y 6 / 4 = 1.5, z 5 / 4 = 1.25.
    EXPECT_NEAR(kept.atoms[k].x, m.atoms[k].x - 2, 1e-12);
    EXPECT_NEAR(kept.atoms[k].y, m.atoms[k].y - 1.5, 1e-12);
    EXPECT_NEAR(kept.atoms[k].z, m.atoms[k].z - 1.25, 1e-12);
  }
  molconv::Molecule turned = m;
  molconv::orient(turned, false);
  // Distances kept, and the triple product of the three arms keeps its sign
  // (no mirror image).
  const auto arm = [](const molconv::Molecule& mm, int k) {
    // Taking positions relative to atom 0 removes the shift, so only the turn can affect what is
    // computed from the arms.
    return std::array<double, 3>{mm.atoms[k].x - mm.atoms[0].x, mm.atoms[k].y - mm.atoms[0].y,
                                 mm.atoms[k].z - mm.atoms[0].z};
  };
  // The arms' determinant. With arms of 4, 2 and 1 along x, y and z it is 4 x 2 x 1 = 8; a
  // rotation keeps it at 8, a mirror image would give -8.
  const auto triple = [&](const molconv::Molecule& mm) {
    const auto a = arm(mm, 1), b = arm(mm, 2), c = arm(mm, 3);
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  EXPECT_NEAR(triple(turned), triple(kept), 1e-9);
  // The largest spread across, the smallest in depth.
  double spread[3] = {0, 0, 0};
  // The sums of squares serve as spreads because orient has centred the atoms on the origin.
  for (const molconv::Atom& a : turned.atoms)
    spread[0] += a.x * a.x, spread[1] += a.y * a.y, spread[2] += a.z * a.z;
  EXPECT_GT(spread[0], spread[1]);
  EXPECT_GT(spread[1], spread[2]);
}

// A reader that faults, or throws, costs its own file only.
TEST(ReadApart, AFaultOrAnExceptionInTheReaderBecomesAMessage) {
  std::vector<molconv::Converted> read;
  std::string error;
  // The abort must end only the process the reading runs in. That this test goes on to its next
  // line is part of what is checked.
  EXPECT_FALSE(molconv::read_apart(
      [](std::vector<molconv::Converted>&, std::string&) {
        std::abort();  // as a reader that faults ends
        // Not reached, but it gives the lambda its bool result. The throwing lambdas below have no
        // return statement and must name the type instead.
        return true;
      },
      read, error));
  EXPECT_NE(error.find("broke down"), std::string::npos) << error;
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(molconv::read_apart(
      [](std::vector<molconv::Converted>&, std::string&) -> bool {
        throw std::out_of_range("position 52 beyond 49");
      },
      read, error));
  EXPECT_NE(error.find("position 52 beyond 49"), std::string::npos) << error;
  // What is thrown here is not a std::exception and has no text to pass on, so the general message
  // has to do.
  EXPECT_FALSE(molconv::read_apart(
      [](std::vector<molconv::Converted>&, std::string&) -> bool { throw 42; }, read, error));
  EXPECT_NE(error.find("Open Babel failed"), std::string::npos) << error;
  // What a sound reading gives comes back whole.
  EXPECT_TRUE(molconv::read_apart(
      [](std::vector<molconv::Converted>& m, std::string&) {
        molconv::Converted c;
        // The result crosses a process boundary. Colons, blanks and digits in the title, and an
        // empty warning after a full one, would show it if the fields ran into each other on the
        // way.
        c.title = "a:b 2:x";
        c.warnings = {"one", ""};
        // The numbers are compared exactly below, so they may not be rounded in transit, neither
        // the tiny one nor the large one.
        c.molecule.atoms = {{"C2", "C", 0.1, -2.5e-7, 1e6}, {"FE", "Fe", 1, 2, 3}};
        c.molecule.bonds = {{1, 2, "DOUBLE"}};
        m.push_back(c);
        // A refusal belongs to one molecule: this second result carries only its reason, and the
        // reading as a whole still succeeds.
        m.push_back({});
        m.back().refusal = "too large";
        return true;
      },
      read, error));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].title, "a:b 2:x");
  EXPECT_EQ(read[0].warnings, (std::vector<std::string>{"one", ""}));
  ASSERT_EQ(read[0].molecule.atoms.size(), 2u);
  EXPECT_EQ(read[0].molecule.atoms[1].symbol, "Fe");
  EXPECT_EQ(read[0].molecule.atoms[0].y, -2.5e-7);
  EXPECT_EQ(read[0].molecule.atoms[0].z, 1e6);
  ASSERT_EQ(read[0].molecule.bonds.size(), 1u);
  EXPECT_EQ(read[0].molecule.bonds[0].b, 2);
  EXPECT_EQ(read[0].molecule.bonds[0].kind, "DOUBLE");
  EXPECT_EQ(read[1].refusal, "too large");
}

// What the readings of a Readers left behind them, kept so that no
// allocation is taken away as unused.
std::vector<std::string> kept;

// Readings in turn share one reader process; one that faults or passes a
// limit ends that process only, with its message, and the next reading gets
// a new one, with the memory limit measured from what that one holds.
TEST(ReadApart, ReadingsInTurnShareAReaderUntilOneFails) {
  // The jobs a reading can be told to do. Their values are passed as the index k, so the function
  // in the reader process can tell them apart.
  enum Work { sound, abort, allocate_30m, allocate_60m, sleep, keep_30m, keep_300m };
  // 40 MB and half a second: between the 30 MB and 60 MB jobs, and well under the sleep of 5
  // seconds.
  molconv::set_reader_limits({size_t(40) << 20, 0.5});
  molconv::Readers readers([](size_t k, std::vector<molconv::Converted>& m, std::string&) {
    // Freed when the job returns, so the allocate jobs burden the reader only while they run. The
    // keep jobs store into the global instead, and the memory stays with the reader process.
    std::string big;
    switch (Work(k)) {
      case sound: break;
      case abort: std::abort();
      case allocate_30m: big.assign(size_t(30) << 20, 'x'); break;
      case allocate_60m: big.assign(size_t(60) << 20, 'x'); break;
      case sleep: ::sleep(5); break;
      // The string goes into the reader process's own copy of the global; the test's copy stays
      // empty.
      case keep_30m: kept.emplace_back().reserve(size_t(30) << 20); break;
      case keep_300m: kept.emplace_back().reserve(size_t(300) << 20); break;
    }
    m.emplace_back();
    // The process id is how the test tells one reader from another. Putting the length of big into
    // the title as well makes the allocation count for something.
    m.back().title = std::to_string(getpid()) + " " + std::to_string(big.size());
    return true;
  });
  std::vector<molconv::Converted> read;
  std::string error;
  // The process a reading ran in; 0 when it failed.
  const auto run = [&](Work k) -> long {
    error.clear();
    if (!readers.read(size_t(k), read, error)) {
      EXPECT_TRUE(read.empty());
      return 0;
    }
    EXPECT_EQ(read.size(), 1u);
    // stol stops at the blank, so it yields the process id and leaves out the length after it.
    return read.empty() ? 0 : std::stol(read[0].title);
  };
  const long first = run(sound);
  EXPECT_NE(first, 0);
  EXPECT_NE(first, long(getpid())) << "read apart";
  EXPECT_EQ(run(sound), first) << "the same reader";
  // The reader now holds 30 MB for good. The next job takes 30 MB more, 60 in all, which would
  // break a 40 MB limit counted from the reader's start; it passes because only the growth since
  // the job began counts.
  EXPECT_EQ(run(keep_30m), first);
  EXPECT_EQ(run(allocate_30m), first) << "the limit counts from what the reader holds now";
  EXPECT_EQ(run(abort), 0);
  EXPECT_NE(error.find("broke down"), std::string::npos) << error;
  const long second = run(sound);
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first) << "a new reader after a fault";
  // 60 MB in one job is over the limit however little the reader holds, so this job fails and its
  // reader ends.
  EXPECT_EQ(run(allocate_60m), 0);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator ends the process on a refused allocation.
  EXPECT_NE(error.find("broke down"), std::string::npos) << error;
#else
  EXPECT_NE(error.find("passed the memory limit of 40 MB"), std::string::npos) << error;
#endif
  const long third = run(sound);
  EXPECT_NE(third, second);
  // The reader is stopped at its time limit and not waited for until the sleep is over.
  EXPECT_EQ(run(sleep), 0);
  EXPECT_NE(error.find("passed the time limit of 0.5 s"), std::string::npos) << error;
  const long fourth = run(sound);
  EXPECT_NE(fourth, third);
  // A reader grown far past its start answers, then makes way for a new one.
  molconv::set_reader_limits({0, 0.5});
  EXPECT_EQ(run(keep_300m), fourth);
  const long fifth = run(sound);
  EXPECT_NE(fifth, fourth);
  // The replacement is small again and so is kept for the next reading.
  EXPECT_EQ(run(sound), fifth);
  readers.end();
  molconv::collect_readers(true);
  // The limits are global, so the defaults are put back; otherwise later tests in this process
  // would run under the half second set here.
  molconv::set_reader_limits({});
}

// ---- names ----

TEST(Names, UpperCaseEightThreeAndUnique) {
  // Letters become capitals, digits and underscores stay, other characters are dropped, and the
  // result is cut to 8. The last entry has a two-byte UTF-8 letter, both bytes of which go. A
  // title of dashes alone gives an empty name, so whoever calls base_name must be ready for that.
  const std::pair<const char*, const char*> bases[] = {
      {"caffeine", "CAFFEINE"}, {"d-glucose", "DGLUCOSE"}, {"C60-buckminsterfullerene", "C60BUCKM"},
      {"1crn", "1CRN"},         {"my_mol", "MY_MOL"},      {"----", ""},
      {"Z\xc3\xa4hne", "ZHNE"},
  };
  for (auto [text, base] : bases) EXPECT_EQ(molconv::base_name(text), base) << text;
  std::set<std::string> used = {"CAFFEINE", "CAFFEIN2", "X"};
  const auto taken = [&](const std::string& n) { return used.count(n) != 0; };
  // The number replaces the end of a name that is already 8 long: CAFFEIN2 is taken too, so
  // counting goes on to CAFFEIN3. A short name such as X has room and just gets the 2 added.
  EXPECT_EQ(molconv::unique_name("CAFFEINE", taken), "CAFFEIN3");
  EXPECT_EQ(molconv::unique_name("X", taken), "X2");
  EXPECT_EQ(molconv::unique_name("NEW", taken), "NEW");
}

// ---- the fixed columns of *.mol ----

// The *.mol file as printf writes it: the plain form of the writer's own
// number formatting, which must give the same bytes.
std::string printf_mol(const molconv::Molecule& m) {
  // Gives up decimals until the number fits its 8 columns. 1234.56789 takes 9 characters with four
  // decimals, so it becomes "1234.568" with three. False means that it does not fit even as a
  // whole number.
  const auto number = [](double v, std::string& field) {
    // Tested first because printf would pad "inf" or "nan" to 8 characters, and the width check
    // would let them pass.
    if (!std::isfinite(v)) return false;
    for (int decimals = 4; decimals >= 0; --decimals) {
      // Room for the largest double: 309 digits, a sign, a point and four decimals.
      char buf[400];
      std::snprintf(buf, sizeof buf, "%8.*f", decimals, v);
      // The format pads short numbers to 8, so a different length can only mean too wide.
      if (std::string(buf).size() == 8) return field = buf, true;
    }
    return false;
  };
  char buf[128];
  std::snprintf(buf, sizeof buf, "%5zu ATOMS,%6zu BONDS,     0 CHARGES\r\n", m.atoms.size(),
                m.bonds.size());
  std::string out = buf;
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    const molconv::Atom& a = m.atoms[k];
    std::string first, second, third;
    // The columns hold depth, height and negated x, in this order. An empty string as the result
    // stands for a file the writer has to refuse.
    if (!number(a.z, first) || !number(a.y, second) || !number(-a.x, third)) return "";
    std::snprintf(buf, sizeof buf, "%5zu %-4s  %s %s %s\r\n", k + 1, a.type.c_str(), first.c_str(),
                  second.c_str(), third.c_str());
    out += buf;
  }
  for (size_t k = 0; k < m.bonds.size(); ++k) {
    const molconv::Bond& b = m.bonds[k];
    // A bond without a kind is written as SINGLE. Other kinds go out unchanged, even unknown ones,
    // which the caller has to allow for.
    const std::string kind = b.kind == "SINGLE" || b.kind.empty() ? "SINGLE" : b.kind;
    std::snprintf(buf, sizeof buf, "%5zu %5d %5d  %-8s\r\n", k + 1, b.a, b.b, kind.c_str());
    out += buf;
  }
  return out;
}

TEST(Writers, MolColumnsAreThoseOfPrintf) {
  // Edge cases: signed zeros, halves exactly between two roundings (to the
  // even one), the steps from 4 decimals down to none, what fits no longer,
  // the tiny and the huge.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.00005,
                                -0.00005,
                                0.00004999,
                                0.03125,
                                -0.03125,
                                0.09375,
                                1.5,
                                2.5,
                                0.5,
                                -0.5,
                                999.99995,
                                999.9999499,
                                -99.99995,
                                9999.99995,
                                99999.9995,
                                999999.995,
                                9999999.5,
                                -9999999.5,
                                -999999.5,
                                12345678.5,
                                12345679.5,
                                99999999.4,
                                99999999.5,
                                -9999999.4,
                                100000000.0,
                                1e-300,
                                -1e-300,
                                5e-324,
                                2.2250738585072014e-308,
                                1e300,
                                -1.7976931348623157e308,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Each step's boundary and a few neighbours on either side of it.
  for (double edge : {0.00005, 9.99995, 99.99995, 999.99995, 9999.99995, 99999.9995, 999999.995,
                      9999999.5, 99999999.5, 999.5, 0.5}) {
    // Both signs matter, as the minus takes up a column and moves the step to fewer decimals.
    for (double sign : {1.0, -1.0}) {
      double v = sign * edge, w = v;
      for (int k = 0; k < 4; ++k) {
        // v walks towards zero and w away from it, one representable double at a time, so the edge
        // is approached from both sides as closely as possible.
        v = std::nextafter(v, 0.0);
        w = std::nextafter(w, sign * 1e300);
        values.push_back(v);
        values.push_back(w);
      }
    }
  }
  // Values at every scale, and halves of the last decimal that binary
  // holds exactly.
  std::mt19937_64 random(1234);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 9), sign(0, 1);
  std::uniform_int_distribution<long> whole(-99999999, 99999999);
  for (int k = 0; k < 30000; ++k) {
    values.push_back((sign(random) ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random)));
    // The divisors run from 2 to 32. Odd multiples of 1/32 end in the fifth decimal, as 0.03125
    // does: exactly halfway between two four-decimal values, where the rule for ties decides.
    values.push_back(double(whole(random)) / double(1 << (1 + k % 5)));
  }
  std::string out, error;
  for (double v : values) {
    molconv::Molecule m;
    // The three atoms put both v and -v into each of the three number columns, so each column
    // meets the value with either sign.
    m.atoms = {{"C3", "C", -v, v, v}, {"NPL3", "N", 1.0, -v, 2.0}, {"H", "H", v, 0.25, -v}};
    m.bonds = {{1, 2, "SINGLE"}, {2, 3, "AROMATIC"}};
    const std::string expected = printf_mol(m);
    SCOPED_TRACE(v);
    // One number that does not fit refuses the whole file. 12345678.5 alone fits as "12345678",
    // but its negative needs 9 columns, so this molecule must be refused.
    if (expected.empty()) {
      EXPECT_FALSE(molconv::write_mol(m, out, error));
      continue;
    }
    ASSERT_TRUE(molconv::write_mol(m, out, error)) << error;
    ASSERT_EQ(out, expected);
  }
  // The counts' and numbers' columns, each bond kind, and the widest file.
  molconv::Molecule big;
  const char* kinds[] = {"SINGLE", "DOUBLE", "TRIPLE", "AROMATIC", "AMIDE", "ODD"};
  // 999 is the highest atom number a bond line can hold, so this chain fills the columns of the
  // atom numbers to their full width.
  for (int k = 0; k < 999; ++k) {
    big.atoms.push_back({k % 3 ? "C2" : "FE", "C", 0.37 * k, -1.1 * k, 1e-3 * k});
    if (k > 0) big.bonds.push_back({k, k + 1, kinds[k % 6]});
  }
  ASSERT_TRUE(molconv::write_mol(big, out, error)) << error;
  std::string expected = printf_mol(big);
  // The plain form writes an unknown kind as it is; the writer as SINGLE.
  for (size_t at; (at = expected.find("ODD     ")) != std::string::npos;)
    expected.replace(at, 8, "SINGLE  ");
  EXPECT_EQ(out, expected);
}

// The *.dat file as string concatenation writes it: the plain form of the
// writer's.
std::string plain_dat(const molconv::Molecule& m) {
  std::string name;
  // Letters become small and anything but letters and digits turns into an underscore: "Caffeine
  // 2-(x)" gives "caffeine_2__x_".
  for (char c : m.name)
    name += std::isalnum((unsigned char)c) ? char(std::tolower((unsigned char)c)) : '_';
  if (name.empty()) name = "molecule";
  // One place more than there are atoms, because bonds count from 1; place 0 stays unused.
  std::vector<bool> bonded(m.atoms.size() + 1, false);
  for (const molconv::Bond& b : m.bonds) bonded[size_t(b.a)] = bonded[size_t(b.b)] = true;
  std::string out = "chemical_name(" + name + ").\r\n";
  // One line says that atom a, with its symbol, has b as a neighbour. These lines are the only
  // place where an atom's symbol is written.
  const auto bond_line = [&](int a, int b) {
    out += "chemical(" + name + ",b(" + std::to_string(a) + ",\"" + m.atoms[size_t(a - 1)].symbol +
           "\",0,0," + std::to_string(b) + ")).\r\n";
  };
  // Each bond is written from both ends, the second atom's line first. The order is part of what
  // the writer must match byte for byte.
  for (const molconv::Bond& b : m.bonds) bond_line(b.b, b.a), bond_line(b.a, b.b);
  // An atom without bonds would otherwise leave no trace of its element, so it gets a line that
  // names itself as neighbour.
  for (size_t k = 1; k <= m.atoms.size(); ++k)
    if (!bonded[k]) bond_line(int(k), int(k));
  // A line for atom 0 with an empty symbol closes the list of bonds.
  out += "chemical(" + name + ",b(0,\"\",0,0,0)).\r\n";
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    const molconv::Atom& a = m.atoms[k];
    // Coordinates are whole numbers in steps of 1/2000, with x negated: x = 1.21 is written as
    // -2420. Going through an integer also turns a negative zero into a plain 0.
    out += "a(" + std::to_string(k + 1) + ",p(" + std::to_string(std::lrint(-a.x * 2000.0)) + "," +
           std::to_string(std::lrint(a.y * 2000.0)) + "," +
           std::to_string(std::lrint(a.z * 2000.0)) + ",0)).\r\n";
  }
  // The count written is one more than the number of atoms: 5 atoms give 6.
  return out + "atom_count(" + std::to_string(m.atoms.size() + 1) + ").\r\n";
}

TEST(Writers, DatLinesAreThoseOfThePlainForm) {
  molconv::Molecule m;
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
  // The y values come to -0.5 k after scaling by 2000, so odd k falls on or right beside a half
  // and tests the rounding. The largest coordinate, 1e6, scales to 2e9, which still fits in 32
  // bits.
  for (int k = 0; k < 400; ++k)
    m.atoms.push_back({"C3", k % 7 ? "C" : "Fe", coordinate(random) / double(1 + k % 1000),
                       -0.00025 * k, k % 5 ? coordinate(random) : -0.0});
  // Pairs up atoms 1 to 300 and leaves 301 to 400 without bonds, so both ways of writing an atom's
  // symbol occur.
  for (int k = 1; k < 300; k += 2) m.bonds.push_back({k, k + 1, "SINGLE"});
  // The empty name calls for the substitute "molecule", the second for the replacement of
  // characters, the third for the change to small letters.
  for (const char* name : {"", "Caffeine 2-(x)", "A"}) {
    m.name = name;
    std::string out, error;
    ASSERT_TRUE(molconv::write_dat(m, out, error)) << error;
    EXPECT_EQ(out, plain_dat(m)) << name;
  }
}

// ---- what the formats cannot hold ----

TEST(Writers, RefuseWhatTheFormatsCannotHold) {
  molconv::Molecule m;
  for (int k = 0; k < 1000; ++k) m.atoms.push_back({"C3", "C", 0.001 * k, 0, 0});
  std::string out, error;
  // A thousand atoms are within both formats' count; what *.mol cannot hold is the number 1000 in
  // a bond. So only write_mol refuses here, and write_dat accepts the same molecule.
  m.bonds = {{1, 1000, "SINGLE"}};
  EXPECT_FALSE(molconv::write_mol(m, out, error)) << "atom 1000 in a *.mol bond line";
  EXPECT_NE(error.find("999"), std::string::npos) << error;
  EXPECT_TRUE(molconv::write_dat(m, out, error));
  // With 1001 atoms the molecule is over the limit of both formats.
  m.atoms.push_back({"C3", "C", 0, 0, 0});
  EXPECT_FALSE(molconv::write_dat(m, out, error));
  EXPECT_FALSE(molconv::write_mol(m, out, error));
  molconv::Molecule wide;
  // Negated, this x needs 10 characters with no decimals at all, over the 8 of *.mol. For *.dat it
  // scales to about 2.5e11, which is also refused.
  wide.atoms = {{"C3", "C", 123456789.0, 0, 0}};
  EXPECT_FALSE(molconv::write_mol(wide, out, error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
  EXPECT_FALSE(molconv::write_dat(wide, out, error));
}

// ---- the program ----

struct ToolRun {
  // The exit status, or -1 when the program did not end by itself, for example through a signal.
  int status;
  std::string out, err;
};

// Runs the built program through the shell with the arguments put in unquoted, so they are split
// at blanks. Its two outputs go to files in dir, which the next run in that folder overwrites.
ToolRun molconv_run(const std::string& args, const pc::testing::TempDir& dir) {
  const std::string cmd = std::string(KALOSKOP_BUILD_DIR) + "/tools/molconv/molconv " + args +
                          " >" + dir.path + "/out.txt 2>" + dir.path + "/err.txt";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, from which the exit code has to be unpacked before it can
  // be compared.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, dir.read("out.txt"), dir.read("err.txt")};
}

// A zigzag chain of `carbons` CH2 groups: 3 x carbons atoms.
std::string chain_xyz(int carbons) {
  std::string s = std::to_string(3 * carbons) + "\nchain\n";
  char line[128];
  for (int k = 0; k < carbons; ++k) {
    // Carbons alternate between y = 0 and 0.44, and each pair of hydrogens sits on the outer side
    // of the zigzag. Neighbouring carbons are about 1.34 apart and each hydrogen 1.09 from its
    // carbon, within bonding distance.
    const double x = 1.27 * k, y = k % 2 ? 0.44 : 0, out = k % 2 ? 0.63 : -0.63;
    std::snprintf(line, sizeof line, "C %.3f %.3f 0\nH %.3f %.3f 0.89\nH %.3f %.3f -0.89\n", x, y,
                  x, y + out, x, y + out);
    s += line;
  }
  return s;
}

TEST(Program, OneLinePerOutputInTheFolderWithNamesFromTitles) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string sdf = dir.write("two.sdf", two_molecules_sdf);
  // Without --to both formats are written, and with the two molecules that makes four files, named
  // after the molecules' titles and not after two.sdf.
  ToolRun r = molconv_run(sdf + " --into " + into, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "PROPIOLA.MOL  5 atoms, 4 bonds\nPROPIOLA.DAT  5 atoms, 4 bonds\n"
            "CISPLATI.MOL  5 atoms, 4 bonds\nCISPLATI.DAT  5 atoms, 4 bonds\n");
  EXPECT_NE(r.err.find("no hydrogens"), std::string::npos) << r.err;
  for (const char* f : {"PROPIOLA.MOL", "PROPIOLA.DAT", "CISPLATI.MOL", "CISPLATI.DAT"})
    EXPECT_NE(dir.read(std::string("home/") + f), "") << f;

  // Again: the files there are not overwritten, the new ones get numbers.
  dir.write("home/PROPIOLA.MOL", "mine");
  r = molconv_run(sdf + " --into " + into + " --to mol", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "PROPIOL2.MOL  5 atoms, 4 bonds\nCISPLAT2.MOL  5 atoms, 4 bonds\n");
  EXPECT_NE(r.err.find("PROPIOLA is taken"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("home/PROPIOLA.MOL"), "mine");
  // --force overwrites them; two outputs of one run still differ.
  r = molconv_run(sdf + " " + sdf + " --into " + into + " --to dat --force", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "PROPIOLA.DAT  5 atoms, 4 bonds\nCISPLATI.DAT  5 atoms, 4 bonds\n"
            "PROPIOL2.DAT  5 atoms, 4 bonds\nCISPLAT2.DAT  5 atoms, 4 bonds\n");
  EXPECT_EQ(dir.read("home/PROPIOLA.MOL"), "mine") << "only the format asked for";
}

TEST(Program, TooLargeIsRefusedWithTheNumbersAndNoHydrogensHelps) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  // 400 groups of 3 atoms make 1,200; without the 800 hydrogens 400 remain, joined by 399 bonds.
  // These are the numbers the messages below must name.
  const std::string xyz = dir.write("chain.xyz", chain_xyz(400));
  ToolRun r = molconv_run(xyz + " --into " + into, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Counted before any bond is perceived.
  EXPECT_NE(r.err.find("1,200 atoms: 200 over the viewer's 1000 atoms"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("without its hydrogens it has 400 atoms: try --no-hydrogens"),
            std::string::npos)
      << r.err;
  // The refusal has to come before anything is written: no partial file may be left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(into));

  r = molconv_run(xyz + " --into " + into + " --no-hydrogens", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "CHAIN.MOL  400 atoms, 399 bonds\nCHAIN.DAT  400 atoms, 399 bonds\n");
  EXPECT_NE(r.err.find("800 hydrogens dropped"), std::string::npos) << r.err;
}

TEST(Program, ClearMessagesForWhatItCannotRead) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  struct Case {
    std::string args, message;
    int status;
  };
  // The table's own initialisers write the input files, in order from top to bottom; the "nowhere"
  // case reuses the c.xyz written by the one above it. Status 1 goes with an input that could not
  // be converted, 2 with a command line that could not be followed.
  const Case cases[] = {
      {dir.path + "/missing.pdb --into " + into, "missing.pdb: no such file", 1},
      {dir.write("notes.qqq", "x") + " --into " + into, "-i FORMAT", 1},
      {dir.write("a.xyz", "2\n\nC 0 0 0\n") + " -i nosuch --into " + into, "no format \"nosuch\"",
       1},
      {dir.write("b.sdf", "garbage\n") + " --into " + into, "no molecule read", 1},
      {dir.write("c.xyz", "1\n\nC 0 0 0\n") + " --to pdb", "--to takes mol, dat or both", 2},
      {dir.path + "/c.xyz --into " + dir.path + "/nowhere", "no folder", 2},
      {"--frobnicate", "unknown option", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = molconv_run(c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(into));
}

TEST(Program, HelpSaysItAll) {
  pc::testing::TempDir dir;
  const ToolRun r = molconv_run("--help", dir);
  EXPECT_EQ(r.status, 0);
  // Checks that the options and the limits a user has to know about are mentioned, without fixing
  // the wording around them.
  for (const char* word : {"--into", "--to mol|dat|both", "-i FORMAT", "--keep-axes",
                           "--no-hydrogens", "--force", "--name", "--smiles", "--formats",
                           "1000 atoms", "8.3", "unit cell", "SMILES", "AROMATIC", "AMIDE"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// ---- the palette ----

// Every bond kind's line colour reads clearly on the black background: a
// contrast ratio of at least 4.5 to 1 (the common rule for text), from the
// colours' relative luminance.
TEST(Palette, EveryBondColourReadsOnBlack) {
  const std::string pal = testsupport::read_file(std::string(KALOSKOP_HOME_DIR) + "/KALOSKOP.PAL");
  // 256 colours of three bytes each, red, green and blue: 768.
  ASSERT_EQ(pal.size(), 768u);
  // Takes a component from 0 to 63 to the range 0 to 1 and undoes the sRGB curve, since luminance
  // is a weighted sum of linear light.
  const auto linear = [](int six_bit) {
    const double c = six_bit / 63.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The bitwise or of the three bytes is 0 only if each of them is.
  EXPECT_EQ(pal[0] | pal[1] | pal[2], 0) << "the background is black";
  for (int index : {7, 4, 1, 6, 11}) {  // single, double, triple, aromatic, amide
    const double luminance = 0.2126 * linear(pal[3 * index]) + 0.7152 * linear(pal[3 * index + 1]) +
                             0.0722 * linear(pal[3 * index + 2]);
    // Black has luminance 0, so its side of the ratio is just the 0.05. The bound is met from a
    // luminance of 0.175 upwards: 0.225 / 0.05 = 4.5.
    EXPECT_GE((luminance + 0.05) / 0.05, 4.5) << "colour " << index;
  }
}

// ---- the first picture, in the real program ----

// The bounding box of what differs from the background.
struct Box {
  // Starts inside out, so the first pixel found sets all four sides. If nothing is drawn, the box
  // stays that way and its height comes out negative, which fails the size check.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Anything not exactly black counts as drawn.
Box drawing(const testsupport::Image& im) {
  Box b;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const uint8_t* p = im.at(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  return b;
}

// Where the pixels of one colour family lie: their mean and count.
struct Spot {
  double x = 0, y = 0;
  int pixels = 0;
};
// Averages the positions of the pixels that pick accepts. With none, the mean stays at 0, 0, so
// pixels must be checked before the position means anything.
template <class Pick>
Spot spot(const testsupport::Image& im, Pick pick) {
  Spot s;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (pick(im.at(x, y))) s.x += x, s.y += y, ++s.pixels;
  if (s.pixels > 0) s.x /= s.pixels, s.y /= s.pixels;
  return s;
}
// The lead of 60 over the other channels leaves out greys, white highlights and dark shades. Blue
// needs only 30 over green, so a blue with some green in it still counts.
bool greenish(const uint8_t* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }
bool reddish(const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
bool bluish(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 30; }

TEST(FirstPicture, FlatMoleculeFaceOnAndFileAxesAsOtherViewersShowThem) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("out");
  // A tilted benzene ring; and, kept in the file's axes, carbon with
  // chlorine to its right, oxygen above it and nitrogen in front of it
  // (AAFRONT) or behind it (AABACK).
  const std::string ring = dir.write("aaflat.mol2", benzene_mol2());
  // The nitrogen sits on the line of sight through the carbon, nz in front of it or behind it, so
  // the sign of nz alone decides which of the two covers the other.
  const auto arms = [&](const char* name, double nz) {
    return dir.write(name,
                     "4\narms\nC 0 0 0\nCl 3 0 0\nO 0 2 0\nN 0 0 " + std::to_string(nz) + "\n");
  };
  // The ring goes without --keep-axes, as turning it face-on is what its picture has to show. The
  // arms need the option, or the turn would lose the directions to be checked.
  const ToolRun r = molconv_run(ring + " --into " + into, dir);
  const ToolRun k = molconv_run(
      arms("aafront.xyz", 1.3) + " " + arms("aaback.xyz", -1.3) + " --keep-axes --into " + into,
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(k.status, 0) << k.err;

  testsupport::RunOptions o;
  // Hands all six converted files to the viewer's run; nothing else about the conversion reaches
  // it.
  for (const char* f : {"AAFLAT", "AAFRONT", "AABACK"})
    for (const char* ext : {".MOL", ".DAT"})
      o.files[std::string(f) + ext] = dir.read(std::string("out/") + f + ext);
  // The lists start with AABACK, AAFLAT, AAFRONT; *.dat first, f for *.mol.
  std::string s = "wait 1500\n";
  for (const char* type : {"dat", "mol"}) {
    for (int i = 0; i < 3; ++i) {
      // Home puts the selection on the first entry, so that i steps down reach entry i whatever
      // was chosen before.
      s += "key home\n";
      for (int d = 0; d < i; ++d) s += "key down\n";
      s += "key enter\nwait 200\nshot " + std::string(type) + std::to_string(i) +
           "\nkey esc\nwait 200\n";
    }
    // Moves the list on from *.dat to *.mol for the second round. The files then stand in the same
    // order, so the same steps find them.
    s += "key f\nwait 200\n";
  }
  o.script = s + "key ctrl-q\nwait 500\n";
  const testsupport::RunResult run = testsupport::run_kaloskop(o);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  std::map<std::string, Box> boxes;
  for (const char* type : {"dat", "mol"}) {
    SCOPED_TRACE(type);
    testsupport::Image back, flat, front;
    // The shots are numbered by place in the list, which is alphabetical: 0 is AABACK, 1 is
    // AAFLAT, 2 is AAFRONT.
    ASSERT_TRUE(testsupport::shot_png(run, std::string(type) + "0", back));
    ASSERT_TRUE(testsupport::shot_png(run, std::string(type) + "1", flat));
    ASSERT_TRUE(testsupport::shot_png(run, std::string(type) + "2", front));

    // Face-on: about as tall as wide, and large, not a line of balls.
    const Box b = drawing(flat);
    // Both edges belong to the box, hence the 1 added.
    const double width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    EXPECT_GT(height, 150) << width << " x " << height;
    // A hexagon is not quite as tall as wide: 2.78 across its corners against 2.41 across its
    // sides, a ratio of 0.87 or 1.15 depending on how it lies. The tolerance leaves room for both.
    EXPECT_NEAR(height / width, 1.0, 0.2) << width << " x " << height;
    boxes[type] = b;

    // x to the right, y up; z towards the viewer: nitrogen in front is
    // drawn larger and over the carbon, behind it mostly hidden by it. (The
    // perspective moves it a little off the carbon.)
    const Spot cl = spot(front, greenish), oxygen = spot(front, reddish),
               n_front = spot(front, bluish), n_back = spot(back, bluish);
    // Enough pixels are demanded before the positions are compared. The nitrogen behind is left
    // out, since it may be hidden completely.
    ASSERT_GT(cl.pixels, 50);
    ASSERT_GT(oxygen.pixels, 50);
    ASSERT_GT(n_front.pixels, 50);
    // The nitrogen in front marks the middle of the picture, as it shares the carbon's x and y.
    EXPECT_GT(cl.x, n_front.x + 100) << "chlorine to the right";
    EXPECT_NEAR(cl.y, n_front.y, 15);
    // Rows of the image count downwards, so above means a smaller y.
    EXPECT_LT(oxygen.y, n_front.y - 60) << "oxygen above";
    EXPECT_NEAR(oxygen.x, n_front.x, 20);
    EXPECT_GT(n_front.pixels, 2 * n_back.pixels) << "nitrogen in front, then behind";
  }
  // Both formats give the same picture.
  EXPECT_NEAR(boxes["dat"].left, boxes["mol"].left, 2);
  EXPECT_NEAR(boxes["dat"].top, boxes["mol"].top, 2);
  EXPECT_NEAR(boxes["dat"].right, boxes["mol"].right, 2);
  EXPECT_NEAR(boxes["dat"].bottom, boxes["mol"].bottom, 2);
}

}  // namespace
