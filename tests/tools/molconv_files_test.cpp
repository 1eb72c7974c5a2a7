// The converter on real structure files (tests/tools/data, see the README
// there): what a chemist checks after a conversion. Cells only for
// crystals, whole molecules in a molecular crystal, selections in a
// structure's own terms, bonds to metals, true messages and statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert.h"
#include "pc/testing/test_host.h"
#include "reading.h"
#include "tests/support/kaloskop_run.h"
#include "tests/support/molecules.h"

namespace {

const std::string data = KALOSKOP_SOURCE_DIR "/tests/tools/data/";

struct Reading {
  bool ok = false;
  std::string error;
  std::vector<molconv::Converted> molecules;
};

Reading read(const std::string& file, const molconv::ReadOptions& options = {}) {
  Reading r;
  r.ok = molconv::read_file(data + file, options, r.molecules, r.error);
  return r;
}

bool says(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string all(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

double distance(const molconv::Atom& p, const molconv::Atom& q) {
  return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
}

double length(const molconv::Molecule& m, const molconv::Bond& b) {
  return distance(m.atoms[size_t(b.a - 1)], m.atoms[size_t(b.b - 1)]);
}

// The molecule's bonded pieces, each as its formula ("C9H7N7O2S").
std::multiset<std::string> pieces(const molconv::Molecule& m) {
  std::vector<int> piece(m.atoms.size(), -1);
  std::vector<std::vector<size_t>> next(m.atoms.size());
  for (const molconv::Bond& b : m.bonds) {
    next[size_t(b.a - 1)].push_back(size_t(b.b - 1));
    next[size_t(b.b - 1)].push_back(size_t(b.a - 1));
  }
  std::multiset<std::string> out;
  for (size_t start = 0; start < m.atoms.size(); ++start) {
    if (piece[start] >= 0) continue;
    std::map<std::string, int> formula;
    std::vector<size_t> todo = {start};
    piece[start] = int(start);
    while (!todo.empty()) {
      const size_t i = todo.back();
      todo.pop_back();
      ++formula[m.atoms[i].symbol];
      for (size_t j : next[i])
        if (piece[j] < 0) piece[j] = int(start), todo.push_back(j);
    }
    std::string f;
    for (const char* e : {"C", "H"})
      if (formula.count(e)) f += e + std::to_string(formula[e]), formula.erase(e);
    for (const auto& [e, n] : formula) f += e + (n > 1 ? std::to_string(n) : "");
    out.insert(f);
  }
  return out;
}

struct Ran {
  int status;
  std::string out, err;
};

// The program, each file's reading bound to 20 seconds: a file that took
// longer would be named as past the time limit.
Ran molconv(const std::string& args, const pc::testing::TempDir& dir) {
  const std::string cmd = std::string(KALOSKOP_BUILD_DIR) + "/tools/molconv/molconv --timeout 20 " +
                          args + " >" + dir.path + "/out.txt 2>" + dir.path + "/err.txt";
  const int rc = std::system(cmd.c_str());
  Ran r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, dir.read("out.txt"), dir.read("err.txt")};
  EXPECT_EQ(r.err.find("time limit"), std::string::npos) << r.err;
  return r;
}

size_t lines_of(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// ---- cells ----

TEST(RealFiles, CellsOnlyForCrystalsNeverForBoxesOrPlaceholders) {
  molconv::ReadOptions unit_cell;
  unit_cell.unit_cell = true;
  molconv::ReadOptions no_h = {};
  no_h.no_hydrogens = true;
  molconv::ReadOptions no_h_cell = no_h;
  no_h_cell.unit_cell = true;
  struct Case {
    const char* file;
    molconv::ReadOptions options;
    size_t atoms;
    const char* said;  // empty: nothing of cells or crystals
  };
  const Case cases[] = {
      // An X-ray entry: the deposited molecule, not a cell of 5152 atoms.
      {"1a8o.pdb", {}, 644, ""},
      {"1a8o.pdb", unit_cell, 644, "far over the viewer's 1000"},
      // An NMR ensemble's 1 x 1 x 1 cell: never filled, even when asked.
      {"1lcd-2models.pdb", no_h, 894, ""},
      {"1lcd-2models.pdb", no_h_cell, 894, "(1 x 1 x 1 angstroms) is a placeholder"},
      // mmCIF: the cell of the entry is left alone.
      {"4cup-cut.cif", {}, 948, ""},
      // A simulation's box is a box.
      {"aaqaa.gro", {}, 162, ""},
      {"aaqaa.gro", unit_cell, 162, "a simulation's periodic box, not a crystal's cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.options.unit_cell ? " --unit-cell" : ""));
    const Reading r = read(c.file, c.options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.molecules.size(), 1u);
    const molconv::Converted& m = r.molecules[0];
    ASSERT_EQ(m.refusal, "") << all(m.warnings);
    EXPECT_EQ(m.molecule.atoms.size(), c.atoms);
    if (*c.said == '\0') {
      EXPECT_FALSE(says(m.warnings, "cell")) << all(m.warnings);
      EXPECT_FALSE(says(m.warnings, "crystal")) << all(m.warnings);
    } else {
      EXPECT_TRUE(says(m.warnings, c.said)) << all(m.warnings);
    }
  }
}

// Azathioprine (Z = 4): four whole molecules, none cut at a face; MgI2, a
// layered solid, keeps its cut cell with the repeated face atoms.
TEST(RealFiles, MolecularCrystalShowsWholeMoleculesSolidItsCutCell) {
  const Reading r = read("1519159-azathioprine.cif");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.molecules.size(), 1u);
  const molconv::Converted& c = r.molecules[0];
  ASSERT_EQ(c.refusal, "") << all(c.warnings);
  EXPECT_EQ(c.molecule.atoms.size(), 104u);
  EXPECT_EQ(pieces(c.molecule),
            (std::multiset<std::string>{"C9H7N7O2S", "C9H7N7O2S", "C9H7N7O2S", "C9H7N7O2S"}));
  for (const molconv::Bond& b : c.molecule.bonds) EXPECT_LT(length(c.molecule, b), 1.9);
  EXPECT_TRUE(says(c.warnings, "a molecular crystal")) << all(c.warnings);
  EXPECT_TRUE(says(c.warnings, "4 whole molecules")) << all(c.warnings);
  // The file's own bond loop is named as such, not "the file lists none".
  EXPECT_TRUE(says(c.warnings, "the file's own bond list")) << all(c.warnings);
  EXPECT_FALSE(says(c.warnings, "the file lists none")) << all(c.warnings);

  // Without hydrogens: the same molecules, their hydrogens gone.
  molconv::ReadOptions no_h;
  no_h.no_hydrogens = true;
  const Reading dry = read("1519159-azathioprine.cif", no_h);
  ASSERT_TRUE(dry.ok) << dry.error;
  ASSERT_EQ(dry.molecules[0].refusal, "") << all(dry.molecules[0].warnings);
  EXPECT_EQ(pieces(dry.molecules[0].molecule),
            (std::multiset<std::string>{"C9N7O2S", "C9N7O2S", "C9N7O2S", "C9N7O2S"}));
  EXPECT_TRUE(says(dry.molecules[0].warnings, "28 hydrogens dropped"))
      << all(dry.molecules[0].warnings);

  const Reading solid = read("2013551-mgi2.cif");
  ASSERT_TRUE(solid.ok) << solid.error;
  const molconv::Converted& s = solid.molecules[0];
  ASSERT_EQ(s.refusal, "") << all(s.warnings);
  // One Mg and two I in the cell, the Mg on the corners repeated on the
  // seven other corners.
  EXPECT_EQ(s.molecule.atoms.size(), 10u);
  EXPECT_TRUE(says(s.warnings, "3 atoms and 7 repeated on the far faces")) << all(s.warnings);
  for (const molconv::Bond& b : s.molecule.bonds)
    EXPECT_NEAR(length(s.molecule, b), 2.918, 0.01) << "Mg-I";
}

// A cell over the limits is not built: the atoms as listed, with why. (A
// cubic cell, 48 symmetry operations, of carbons at general positions.)
TEST(RealFiles, ACellOverTheLimitsIsNotBuilt) {
  pc::testing::TempDir dir;
  struct Case {
    int atoms;
    const char* said;
  };
  for (const Case& c :
       {Case{30, "no unit cell built: it holds 1,440 atoms, over the viewer's 1000"},
        Case{50, "48 symmetry operations would make up to 2,400, far over"}}) {
    std::string cif =
        "data_x\n_cell_length_a 40\n_cell_length_b 40\n_cell_length_c 40\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (int k = 0; k < c.atoms; ++k) {
      char line[96];
      std::snprintf(line, sizeof line, "C%d C %.4f %.4f %.4f\n", k + 1, 0.03 + 0.0071 * k,
                    0.11 + 0.0053 * k, 0.21 + 0.0037 * k);
      cif += line;
    }
    std::vector<molconv::Converted> read;
    std::string error;
    ASSERT_TRUE(molconv::read_file(dir.write("many.cif", cif), {}, read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].refusal, "") << all(read[0].warnings);
    EXPECT_EQ(read[0].molecule.atoms.size(), size_t(c.atoms));
    EXPECT_TRUE(says(read[0].warnings, c.said)) << all(read[0].warnings);
  }
}

// ---- selections ----

TEST(RealFiles, AnEnsembleGivesItsFirstModelOrTheOnesAskedFor) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string file = data + "1lcd-2models.pdb --no-hydrogens --into " + into;
  Ran r = molconv(file, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1LCD2MOD.MOL  894 atoms, 907 bonds\n1LCD2MOD.DAT  894 atoms, 907 bonds\n");
  EXPECT_NE(r.err.find("the file holds 2 models (an ensemble): the first is converted"),
            std::string::npos)
      << r.err;

  // Each model: two pairs, no molecule of no atoms after them, status 0.
  r = molconv(file + " --all-models --to mol", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), 2u) << r.out;
  EXPECT_EQ(r.err.find("#3"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("no atoms"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("holds 2 models"), std::string::npos) << r.err;

  r = molconv(file + " --model 2 --to mol", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), 1u) << r.out;
  r = molconv(file + " --model 3", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no model 3: the file holds 2 models (1 to 2)"), std::string::npos) << r.err;
  // Elsewhere they mean nothing, and are said to.
  r = molconv(data + "dibenzenechromium.xyz --chain A --model 2 --to mol --into " + into, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("--model, --chain: for structure files (PDB, mmCIF, PQR, GRO) only"),
            std::string::npos)
      << r.err;
  r = molconv(file + " --chain Q", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no chain Q: the file's chains are A, B, C"), std::string::npos) << r.err;
}

// One location of each atom with alternatives (the most occupied, or the
// first, or the one asked for), never both bonded to each other.
TEST(RealFiles, AlternateLocationsOneKeptAndNeverBondedToEachOther) {
  // Atoms of 4CUP with alternatives: MET 25 N at 0.50/0.50 (the first
  // wins), GLU 90 CB at 0.38/0.62 (B wins).
  const molconv::Atom met_n_a{"", "N", 16.894, 21.946, 30.214},
      met_n_b{"", "N", 16.861, 21.973, 30.215}, glu_cb_a{"", "C", 18.011, 43.988, 39.579},
      glu_cb_b{"", "C", 18.042, 44.036, 39.556};
  const auto has = [](const molconv::Molecule& m, const molconv::Atom& a) {
    for (const molconv::Atom& b : m.atoms)
      if (distance(a, b) < 1e-3) return true;
    return false;
  };
  molconv::ReadOptions b;
  b.altloc = 'B';
  struct Case {
    molconv::ReadOptions options;
    bool met_a, glu_a;
  };
  for (const Case& c : {Case{{}, true, false}, Case{b, false, false}}) {
    SCOPED_TRACE(c.options.altloc ? "--altloc B" : "default");
    const Reading r = read("4cup-cut.cif", c.options);
    ASSERT_TRUE(r.ok) << r.error;
    const molconv::Converted& m = r.molecules[0];
    ASSERT_EQ(m.refusal, "") << all(m.warnings);
    EXPECT_EQ(m.molecule.atoms.size(), 948u);
    EXPECT_TRUE(says(m.warnings, "26 atoms have alternate locations (A, B)")) << all(m.warnings);
    EXPECT_TRUE(says(m.warnings, "13 atoms left out")) << all(m.warnings);
    EXPECT_EQ(has(m.molecule, met_n_a), c.met_a);
    EXPECT_EQ(has(m.molecule, met_n_b), !c.met_a);
    EXPECT_EQ(has(m.molecule, glu_cb_a), c.glu_a);
    EXPECT_EQ(has(m.molecule, glu_cb_b), !c.glu_a);
    // The alternates lie 0.04 to 0.6 angstrom apart: none left beside
    // another, none bonded to another.
    for (size_t i = 0; i < m.molecule.atoms.size(); ++i)
      for (size_t j = i + 1; j < m.molecule.atoms.size(); ++j)
        ASSERT_GT(distance(m.molecule.atoms[i], m.molecule.atoms[j]), 0.8) << i << ", " << j;
    for (const molconv::Bond& bond : m.molecule.bonds)
      EXPECT_GT(length(m.molecule, bond), 0.8) << bond.a << "-" << bond.b;
  }
}

// 1A8O twice, as chains A and B side by side: over the limits even
// without its waters; the refusal gives the numbers, counted from the file,
// and the shortest way in.
TEST(RealFiles, OverTheLimitsTheRefusalNamesTheSelectionsThatFit) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  std::ifstream in(data + "1a8o.pdb");
  std::string chain_b, line, text;
  size_t chain_atoms = 0, waters = 0;
  while (std::getline(in, line)) {
    const bool atom = line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0;
    if (line.rfind("END", 0) == 0 || line.rfind("CONECT", 0) == 0 || line.rfind("MASTER", 0) == 0)
      continue;
    text += line + "\n";
    if (!atom) continue;
    ++chain_atoms;
    waters += line.substr(17, 3) == "HOH";
    char x[16];
    std::snprintf(x, sizeof x, "%8.3f", std::atof(line.substr(30, 8).c_str()) + 60);
    chain_b += line.substr(0, 21) + "B" + line.substr(22, 8) + x + line.substr(38) + "\n";
  }
  const std::string file = dir.write("two.pdb", text + chain_b + "END\n");
  const size_t without = 2 * (chain_atoms - waters);
  ASSERT_GT(without, 1000u);
  Ran r = molconv(file + " --into " + into, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  using molconv::reading::grouped;
  const std::string a = grouped(chain_atoms - waters);
  EXPECT_NE(r.err.find(grouped(2 * waters) + " atoms) left out: with them the structure has " +
                       grouped(2 * chain_atoms) + " atoms"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("refused: " + grouped(without) + " atoms: " + grouped(without - 1000) +
                       " over the viewer's 1000 atoms"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("these fit: chain A: " + grouped(chain_atoms) + " atoms (--chain A)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(into));

  r = molconv(file + " --chain A --into " + into, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("TWO.MOL  " + grouped(chain_atoms) + " atoms, ", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("chain A only: " + std::to_string(chain_atoms) + " atoms of chain B"),
            std::string::npos)
      << r.err;
}

// Over the bond limit, a structure is also without its waters by default;
// still over, the refusal tries the selections (reading each, so that its
// bonds are known) and names those that fit.
TEST(RealFiles, OverTheBondLimitWatersGoAndTheRefusalNamesWhatFits) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  // 75 cubes of carbon (600 atoms, 900 bonds) and 60 waters with their
  // hydrogens (120 bonds) well away from them.
  std::string pdb;
  char line[96];
  int serial = 0;
  const auto atom = [&](const char* name, const char* res, int seq, double x, double y, double z,
                        const char* element) {
    std::snprintf(line, sizeof line,
                  "HETATM%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", ++serial,
                  name, res, seq, x, y, z, element);
    pdb += line;
  };
  const double edge = 1.55;
  for (int m = 0; m < 75; ++m)
    for (int c = 0; c < 8; ++c)
      atom("C", "CUB", m + 1, 5.0 * (m % 10) + edge * (c & 1), 5.0 * (m / 10) + edge * (c >> 1 & 1),
           edge * (c >> 2 & 1), "C");
  for (int w = 0; w < 60; ++w) {
    const double x = 4.0 * (w % 15), y = 4.0 * (w / 15), z = -10;
    atom("O", "HOH", 100 + w, x, y, z, "O");
    atom("H1", "HOH", 100 + w, x + 0.96, y, z, "H");
    atom("H2", "HOH", 100 + w, x - 0.24, y + 0.93, z, "H");
  }
  const std::string file = dir.write("cubes.pdb", pdb + "END\n");
  Ran r = molconv(file + " --to mol --into " + into, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "CUBES.MOL  600 atoms, 900 bonds\n");
  EXPECT_NE(r.err.find("60 waters (180 atoms) left out: with them the structure has more than "
                       "the viewer's 1000 bonds"),
            std::string::npos)
      << r.err;

  // The ensemble's first model, without its waters, is still over by 49
  // bonds: each way in is named with its own counts, which --chain A then
  // gives.
  const std::string nmr = data + "1lcd-2models.pdb --to mol --into " + into;
  r = molconv(nmr, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("refused: 990 atoms and 1,049 bonds: 49 bonds over the viewer's 1000 "
                       "bonds; these fit: without hydrogens: 894 atoms and 907 bonds "
                       "(--no-hydrogens); chain A: 575 atoms and 555 bonds (--chain A)"),
            std::string::npos)
      << r.err;
  r = molconv(nmr + " --chain A", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1LCD2MOD.MOL  575 atoms, 555 bonds\n");
}

// The same selections in the PDB's own columns: alternate locations,
// waters and hydrogens.
TEST(RealFiles, PdbSelectionsByColumns) {
  pc::testing::TempDir dir;
  // MET 25 of 4CUP with its two locations, a water, and a hydrogen.
  const std::string pdb =
      "ATOM      1  N  AMET A  25      16.894  21.946  30.214  0.50 29.83           N\n"
      "ATOM      2  N  BMET A  25      16.861  21.973  30.215  0.50 30.08           N\n"
      "ATOM      3  CA AMET A  25      16.841  23.392  30.395  0.50 32.58           C\n"
      "ATOM      4  CA BMET A  25      16.776  23.400  30.498  0.50 33.02           C\n"
      "ATOM      5  H   MET A  25      16.500  21.300  29.600  1.00 30.00           H\n"
      "HETATM    6  O   HOH A 101      20.000  20.000  20.000  1.00 40.00           O\n"
      "END\n";
  const std::string file = dir.write("met.pdb", pdb);
  molconv::ReadOptions b, dry;
  b.altloc = 'B';
  dry.no_water = true;
  dry.no_hydrogens = true;
  struct Case {
    molconv::ReadOptions options;
    size_t atoms;
    double n_x;
  };
  for (const Case& c : {Case{{}, 4, 16.894}, Case{b, 4, 16.861}, Case{dry, 2, 16.894}}) {
    std::vector<molconv::Converted> read;
    std::string error;
    ASSERT_TRUE(molconv::read_file(file, c.options, read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].refusal, "") << all(read[0].warnings);
    EXPECT_EQ(read[0].molecule.atoms.size(), c.atoms) << all(read[0].warnings);
    EXPECT_EQ(read[0].molecule.atoms[0].x, c.n_x);
    EXPECT_TRUE(says(read[0].warnings, "4 atoms have alternate locations"))
        << all(read[0].warnings);
  }
}

// ---- metals ----

TEST(RealFiles, SandwichGetsItsTwelveMetalBondsAndAromaticRings) {
  const Reading r = read("dibenzenechromium.xyz");
  ASSERT_TRUE(r.ok) << r.error;
  const molconv::Converted& c = r.molecules[0];
  ASSERT_EQ(c.refusal, "") << all(c.warnings);
  const molconv::Molecule& m = c.molecule;
  ASSERT_EQ(m.atoms.size(), 25u);
  std::map<std::string, int> kinds;
  for (const molconv::Bond& b : m.bonds) {
    std::string pair = m.atoms[size_t(b.a - 1)].symbol + "-" + m.atoms[size_t(b.b - 1)].symbol;
    if (pair == "C-Cr" || pair == "H-C")
      pair = pair.substr(pair.find('-') + 1) + "-" + pair.substr(0, pair.find('-'));
    ++kinds[pair + " " + b.kind];
    if (pair == "Cr-C") {
      EXPECT_NEAR(length(m, b), 2.142, 0.001);
    }
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{
                       {"Cr-C SINGLE", 12}, {"C-C AROMATIC", 12}, {"C-H SINGLE", 12}}));
  EXPECT_TRUE(says(c.warnings, "12 bonds to metals from distances")) << all(c.warnings);

  // Ferrocene from SMILES cannot be built: refused, with the reason and
  // the way out.
  std::vector<molconv::Converted> read;
  std::string error;
  ASSERT_TRUE(molconv::read_smiles("[CH-]1C=CC=C1.[CH-]1C=CC=C1.[Fe+2]", {}, read, error)) << error;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_NE(read[0].refusal.find("puts atoms on top of each other"), std::string::npos)
      << read[0].refusal;
  EXPECT_NE(read[0].refusal.find("give the molecule in a 3-D format"), std::string::npos)
      << read[0].refusal;
}

// ---- formats ----

// PQR parts its fields by blanks: read by them, the coordinates are right
// (every bond a bond's length) and the library's line per atom is gone.
TEST(RealFiles, PqrReadByItsFieldsWithoutAFloodOfMessages) {
  pc::testing::TempDir dir;
  const Reading r = read("1ajj.pqr");
  ASSERT_TRUE(r.ok) << r.error;
  const molconv::Converted& c = r.molecules[0];
  ASSERT_EQ(c.refusal, "") << all(c.warnings);
  EXPECT_EQ(c.molecule.atoms.size(), 513u);
  EXPECT_GT(c.molecule.bonds.size(), 500u);
  EXPECT_LT(c.molecule.bonds.size(), 540u);
  for (const molconv::Bond& b : c.molecule.bonds) EXPECT_LT(length(c.molecule, b), 2.1);
  EXPECT_TRUE(says(c.warnings, "hydrogens present: 233 of the 513 atoms")) << all(c.warnings);
  const Ran ran = molconv(data + "1ajj.pqr --into " + dir.mkdir("home"), dir);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_LT(lines_of(ran.err), 10u) << ran.err;
}

// ".mol": an MDL molfile by its content, an Alchemy file by its first line.
TEST(RealFiles, MolFilesReadByTheirContent) {
  pc::testing::TempDir dir;
  const Reading mdl = read("alanine.mol");
  ASSERT_TRUE(mdl.ok) << mdl.error;
  ASSERT_EQ(mdl.molecules[0].refusal, "");
  EXPECT_EQ(mdl.molecules[0].molecule.atoms.size(), 13u) << "7 drawn, 6 hydrogens added";
  const std::string alchemy = dir.write("ethyne.mol", testsupport::ethyne_alc);
  std::vector<molconv::Converted> read;
  std::string error;
  ASSERT_TRUE(molconv::read_file(alchemy, {}, read, error)) << error;
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].molecule.bonds.size(), 3u);
  EXPECT_EQ(read[0].molecule.bonds[0].kind, "TRIPLE");
  EXPECT_EQ(read[0].molecule.atoms[0].type, "C1");
}

// ---- messages and bounds ----

// A title that is a path names no output: the file's name and a number do.
TEST(RealFiles, PathLikeTitlesNameTheOutputsAfterTheFile) {
  pc::testing::TempDir dir;
  const std::string water = R"(
  Kaloskop01012500003D

  3  2  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    0.9572    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.2400    0.9266    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  1  3  1  0  0  0  0
M  END
$$$$
)";
  const std::string file =
      dir.write("pair.sdf", "/Volumes/Home/work/one.mol" + water + "C:\\data\\two.mol" + water);
  const Ran r = molconv(file + " --to mol --into " + dir.mkdir("home"), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "PAIR.MOL  3 atoms, 2 bonds\nPAIR2.MOL  3 atoms, 2 bonds\n");
}

// Refused from its count of atoms, before anything is perceived: at once,
// well within a second's time limit.
TEST(RealFiles, AHundredThousandAtomsAreRefusedAtOnce) {
  pc::testing::TempDir dir;
  std::string xyz = "100000\nlattice\n";
  char line[64];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(line, sizeof line, "C %.2f %.2f %.2f\n", 1.5 * (i % 100), 1.5 * (i / 100 % 100),
                  1.5 * (i / 10000));
    xyz += line;
  }
  const std::string file = dir.write("big.xyz", xyz);
  const std::string cmd = std::string(KALOSKOP_BUILD_DIR) + "/tools/molconv/molconv --timeout 1 " +
                          file + " --into " + dir.mkdir("home") + " 2>" + dir.path + "/err.txt";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  const std::string err = dir.read("err.txt");
  EXPECT_NE(err.find("refused: 100,000 atoms: 99,000 over the viewer's 1000 atoms"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("time limit"), std::string::npos) << err;
}

TEST(LibraryMessages, CaughtCountedAndShownOnce) {
  std::vector<std::string> lines;
  {
    molconv::reading::LibraryOutput output;
    for (int i = 0; i < 10626; ++i) std::cerr << " radius : 0\n";
    std::printf("charge : 0\n");
    std::cout << "charge : 0" << std::endl;
    lines = molconv::reading::counted(output.finish());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"radius : 0 (repeated 10,626 times)",
                                             "charge : 0 (repeated 2 times)"}));
  EXPECT_EQ(molconv::reading::counted({"a", "b", "a"}),
            (std::vector<std::string>{"a (repeated 2 times)", "b"}));
  // One catching after another (the buffer emptied between them), one
  // within another, and one in a process forked meanwhile: each gets its
  // own lines, all of them and no others.
  const auto catching = [](const std::string& text) {
    molconv::reading::LibraryOutput output;
    std::fputs(text.c_str(), stderr);
    return output.finish();
  };
  const std::string long_text(100000, 'x');
  for (const std::string& text : {long_text + "\nlast\n", std::string("short\n"), std::string(),
                                  std::string("no line end")}) {
    std::vector<std::string> expected;
    for (std::string l; const char c : text + "\n")
      if (c != '\n') l += c;
      else if (!l.empty()) expected.push_back(std::exchange(l, ""));
    EXPECT_EQ(catching(text), expected) << text.substr(0, 20);
  }
  {
    molconv::reading::LibraryOutput outer;
    std::puts("outer");
    EXPECT_EQ(catching("inner\n"), std::vector<std::string>{"inner"});
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(catching("child\n") == std::vector<std::string>{"child"} ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(outer.finish(), std::vector<std::string>{"outer"});
  }
  EXPECT_EQ(catching("after\n"), std::vector<std::string>{"after"});
  for (auto [n, text] : std::vector<std::pair<size_t, const char*>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {10626, "10,626"}, {1234567, "1,234,567"}})
    EXPECT_EQ(molconv::reading::grouped(n), text);
}

}  // namespace
