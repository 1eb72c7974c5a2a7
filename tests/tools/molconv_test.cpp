#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "state/optrec.h"
#include "convert.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/testing/test_host.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const char* const samples[] = {
    "6-octahedral", "C60-buckminsterfullerene", "L-tryptophan", "adenine", "benzene",
    "caffeine", "cholesterol", "cytochrome-d1crj", "d-glucose", "dioxin", "formaldehyde",
    "glycine", "naphthalene", "porphin", "testosterone"};

std::string sample_path(const std::string& name) {
  return std::string(KALOSKOP_SOURCE_DIR) + "/data/molecules/" + name + ".alc";
}

// ---- atom types and bond kinds ----

TEST(ElementSymbol, FromAlchemyTypesAndXyzFields) {
  const std::pair<const char*, const char*> cases[] = {
      {"C2", "C"},   {"C3", "C"},   {"CAR", "C"},  {"C1", "C"},  {"NPL3", "N"}, {"N3+", "N"},
      {"NAM", "N"},  {"NAR", "N"},  {"N2", "N"},   {"O2", "O"},  {"O3", "O"},   {"S3", "S"},
      {"SO", "S"},   {"SO2", "S"},  {"P4", "P"},   {"H", "H"},   {"CL", "Cl"},  {"BR", "Br"},
      {"I", "I"},    {"F", "F"},    {"Du", "Du"},  {"DU", "Du"}, {"LP", "Lp"},  {"FE", "Fe"},
      {"CA", "Ca"},  {"NA", "Na"},  {"Cl", "Cl"},  {"c", "C"},   {"6", "C"},    {"17", "Cl"},
      {"", ""},      {"999", ""},   {"0", ""},
  };
  for (auto [type, symbol] : cases) EXPECT_EQ(molconv::element_symbol(type), symbol) << type;
}

TEST(MolBondKind, PaddedToEightColumns) {
  const std::pair<const char*, const char*> cases[] = {
      {"SINGLE", "SINGLE  "}, {"DOUBLE", "DOUBLE  "}, {"TRIPLE", "TRIPLE  "},
      {"AROMATIC", "AROMATIC"}, {"AMIDE", "AMIDE   "}, {"", "SINGLE  "}, {"QUAD", "SINGLE  "},
  };
  for (auto [kind, padded] : cases) EXPECT_EQ(molconv::mol_bond_kind(kind), padded) << kind;
}

// ---- through the program's own readers ----

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { state::option.filetype = "*.mol"; }
  // Writes `content` into the temporary directory and reads it with the
  // viewer's reader of that type.
  bool read_back(const std::string& name, const std::string& content, bool dat) {
    dir.write(name, content);
    const std::string path = dir.dos() + "\\" + name;
    return dat ? molecule::lies_ein_dat(path) : molecule::lies_ein_mol(path);
  }
  static int index_of(molecule::ptatom p) {
    for (int i = 1; i <= molecule::atomzahl; ++i)
      if (molecule::Patom[i] == p) return i;
    return 0;
  }
  pc::testing::Booted pc;
  pc::testing::TempDir dir;
};

uint8_t colour_of(const std::string& kind) {
  return kind == "DOUBLE" ? 4 : kind == "TRIPLE" ? 1 : kind == "AROMATIC" ? 6 : kind == "AMIDE" ? 11 : 7;
}

TEST_F(RoundTrip, EverySampleReadsBackTheSameInBothFormats) {
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    molconv::Molecule m;
    std::string error, mol, dat;
    m.name = sample;
    ASSERT_TRUE(molconv::read_alchemy(slurp(sample_path(sample)), m, error)) << error;
    ASSERT_TRUE(molconv::write_mol(m, mol, error)) << error;
    ASSERT_TRUE(molconv::write_dat(m, dat, error)) << error;

    ASSERT_TRUE(read_back("X.MOL", mol, false));
    ASSERT_EQ(molecule::atomzahl, m.atoms.size());
    ASSERT_EQ(molecule::bindzahl, m.bonds.size());
    std::vector<double> mol_coords;
    for (size_t k = 0; k < m.atoms.size(); ++k) {
      const molecule::tatom& a = *molecule::Patom[k + 1];
      // Columns 7-10 as written: the type and its padding.
      EXPECT_EQ(a.element.str(), (m.atoms[k].type + "    ").substr(0, 4));
      // The reader exchanges the file's first and third axes.
      EXPECT_NEAR(a.zk, m.atoms[k].x, 1e-9);
      EXPECT_NEAR(a.yk, m.atoms[k].y, 1e-9);
      EXPECT_NEAR(a.xk, m.atoms[k].z, 1e-9);
      mol_coords.insert(mol_coords.end(), {a.xk, a.yk, a.zk});
    }
    for (size_t k = 0; k < m.bonds.size(); ++k) {
      const molecule::tbind& b = molecule::bind[k + 1];
      EXPECT_EQ(index_of(b.p1), m.bonds[k].a);
      EXPECT_EQ(index_of(b.p2), m.bonds[k].b);
      EXPECT_EQ(b.mehrfach, colour_of(m.bonds[k].kind)) << m.bonds[k].kind;
    }
    molecule::delete_pointerlist();

    ASSERT_TRUE(read_back("X.DAT", dat, true));
    ASSERT_EQ(molecule::atomzahl, m.atoms.size());
    ASSERT_EQ(molecule::bindzahl, m.bonds.size());
    for (size_t k = 0; k < m.atoms.size(); ++k) {
      const molecule::tatom& a = *molecule::Patom[k + 1];
      EXPECT_EQ(a.element.str(), molconv::element_symbol(m.atoms[k].type));
      // Same orientation as the *.mol file, to the 1/2000 of the format.
      EXPECT_NEAR(a.xk, mol_coords[3 * k], 0.00025);
      EXPECT_NEAR(a.yk, mol_coords[3 * k + 1], 0.00025);
      EXPECT_NEAR(a.zk, mol_coords[3 * k + 2], 0.00025);
    }
    for (size_t k = 0; k < m.bonds.size(); ++k) {
      const molecule::tbind& b = molecule::bind[k + 1];
      EXPECT_EQ(index_of(b.p1), m.bonds[k].a);
      EXPECT_EQ(index_of(b.p2), m.bonds[k].b);
      EXPECT_EQ(b.mehrfach, 7);
    }
    molecule::delete_pointerlist();
  }
}

TEST_F(RoundTrip, AtomsWithoutBondsKeepTheirElementInDat) {
  molconv::Molecule m;
  std::string error, mol, dat;
  ASSERT_TRUE(molconv::read_xyz("3\r\nwater\r\nO 0 0 0\r\nH 0.757 0.586 0\r\ncl -0.757 0.586 0.25\r\n",
                                m, error))
      << error;
  ASSERT_TRUE(molconv::write_mol(m, mol, error));
  ASSERT_TRUE(molconv::write_dat(m, dat, error));
  ASSERT_TRUE(read_back("W.MOL", mol, false));
  EXPECT_EQ(molecule::atomzahl, 3);
  EXPECT_EQ(molecule::bindzahl, 0);
  // The symbol as written; the lookup upper-cases *.mol names.
  EXPECT_EQ(molecule::Patom[3]->element.str(), "Cl  ");
  EXPECT_NEAR(molecule::Patom[3]->xk, 0.25, 1e-12);
  molecule::delete_pointerlist();
  ASSERT_TRUE(read_back("W.DAT", dat, true));
  ASSERT_EQ(molecule::atomzahl, 3);
  const char* const symbols[] = {"O", "H", "Cl"};
  // One bond from each lone atom to itself: a point under its own ball.
  ASSERT_EQ(molecule::bindzahl, 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(molecule::Patom[k]->element.str(), symbols[k - 1]);
    EXPECT_EQ(molecule::bind[k].p1, molecule::Patom[k]);
    EXPECT_EQ(molecule::bind[k].p2, molecule::Patom[k]);
  }
  EXPECT_NEAR(molecule::Patom[3]->xk, 0.25, 1e-12);
  EXPECT_NEAR(molecule::Patom[2]->zk, 0.757, 0.00025);
  molecule::delete_pointerlist();
}

// ---- what the formats cannot hold ----

std::string alchemy(int atoms, int bonds, double coordinate = 1.0, int bond_to = 2) {
  std::string s;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%5d ATOMS, %5d BONDS,     0 CHARGES\n", atoms, bonds);
  s += buf;
  for (int k = 1; k <= atoms; ++k) {
    std::snprintf(buf, sizeof buf, "%5d C3   %9.4f %9.4f %9.4f     0.0000\n", k,
                  k == 1 ? coordinate : 0.001 * k, 0.0, 0.0);
    s += buf;
  }
  for (int k = 1; k <= bonds; ++k) {
    std::snprintf(buf, sizeof buf, "%5d %5d %5d  SINGLE\n", k, 1, k == 1 ? bond_to : 1 + k % atoms);
    s += buf;
  }
  return s;
}

struct RejectCase {
  const char* name;
  std::string text;
  bool reads, mol_ok, dat_ok;
};

TEST(Rejection, MoleculesTheFormatsCannotHold) {
  const RejectCase cases[] = {
      {"1000 atoms fit, atom 1000 only in *.dat", alchemy(1000, 999), true, false, true},
      {"1001 atoms", alchemy(1001, 3), false, false, false},
      {"1001 bonds", alchemy(20, 1001), false, false, false},
      {"atom 1000 in a bond", alchemy(1000, 1, 1.0, 1000), true, false, true},
      {"atom 999 in a bond", alchemy(999, 1, 1.0, 999), true, true, true},
      {"coordinate too wide for both", alchemy(3, 2, 123456789.0), true, false, false},
      {"coordinate filling the *.mol columns", alchemy(3, 2, -9999999.0), true, true, false},
      {"coordinate beyond the *.dat integers", alchemy(3, 2, 2.0e6), true, true, false},
      {"large coordinate both hold", alchemy(3, 2, 1.0e6), true, true, true},
      {"no header", "hello\n", false, false, false},
      {"header without bonds word", "3 ATOMS 2\n", false, false, false},
      {"file ends early", "    3 ATOMS,     1 BONDS\n    1 C   0 0 0\n", false, false, false},
      {"bond to a missing atom", "    1 ATOMS,     1 BONDS\n    1 C 0 0 0\n    1 1 2 SINGLE\n",
       false, false, false},
      {"atom out of order", "    2 ATOMS,     0 BONDS\n    2 C 0 0 0\n    1 C 0 0 0\n", false,
       false, false},
      {"not a number", "    1 ATOMS,     0 BONDS\n    1 C 0 x 0\n", false, false, false},
      {"infinite", "    1 ATOMS,     0 BONDS\n    1 C 0 1e999 0\n", false, false, false},
      {"empty molecule", "    0 ATOMS,     0 BONDS\n", true, true, true},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    molconv::Molecule m;
    std::string error, out;
    ASSERT_EQ(molconv::read_alchemy(c.text, m, error), c.reads) << error;
    if (!c.reads) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    error.clear();
    EXPECT_EQ(molconv::write_mol(m, out, error), c.mol_ok) << error;
    EXPECT_EQ(error.empty(), c.mol_ok);
    error.clear();
    EXPECT_EQ(molconv::write_dat(m, out, error), c.dat_ok) << error;
    EXPECT_EQ(error.empty(), c.dat_ok);
  }
}

TEST(Rejection, LoneAtomsCountAsBondEntriesInDat) {
  std::string xyz = "1000\n\n";
  for (int k = 0; k < 1000; ++k) xyz += "C " + std::to_string(k) + " 0 0\n";
  molconv::Molecule m;
  std::string error, out;
  ASSERT_TRUE(molconv::read_xyz(xyz, m, error));
  EXPECT_TRUE(m.bonds.empty()) << "no bonds are guessed";
  EXPECT_TRUE(molconv::write_dat(m, out, error)) << "1000 lone atoms are 1000 entries";
  // 1000 bonds among the first 50 atoms leave 950 lone atoms: 1950 entries.
  for (int i = 1; i <= 50 && m.bonds.size() < 1000; ++i)
    for (int j = i + 1; j <= 50 && m.bonds.size() < 1000; ++j) m.bonds.push_back({i, j, "SINGLE"});
  error.clear();
  EXPECT_FALSE(molconv::write_dat(m, out, error));
  EXPECT_NE(error.find("without a bond"), std::string::npos) << error;
  EXPECT_TRUE(molconv::write_mol(m, out, error)) << "*.mol needs no entry for lone atoms";
}

// ---- the program ----

struct ToolRun {
  int status;
  std::string err;
};

ToolRun molconv_run(const std::string& args, const std::string& dir) {
  const std::string err = dir + "/stderr.txt";
  const std::string cmd = std::string(KALOSKOP_BUILD_DIR) + "/tools/molconv/molconv " + args +
                          " 2>" + err;
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(err)};
}

TEST(Program, WritesTheFileOrNothing) {
  pc::testing::TempDir dir;
  const std::string good = dir.write("good.alc", alchemy(4, 3));
  const std::string wide = dir.write("wide.alc", alchemy(4, 3, 123456789.0));
  const std::string xyz = dir.write("w.xyz", "2\n\nO 0 0 0\nH 1 0 0\n");

  ToolRun r = molconv_run("--to mol " + good + " " + dir.path + "/GOOD.MOL", dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  molconv::Molecule m;
  std::string error, expected;
  ASSERT_TRUE(molconv::read_alchemy(alchemy(4, 3), m, error));
  ASSERT_TRUE(molconv::write_mol(m, expected, error));
  EXPECT_EQ(dir.read("GOOD.MOL"), expected);

  r = molconv_run("--to mol " + wide + " " + dir.path + "/WIDE.MOL", dir.path);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("does not fit"), std::string::npos) << r.err;
  r = molconv_run("--to dat " + xyz + " " + dir.path + "/W.DAT", dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.read("W.DAT").find("b(2,\"H\",0,0,2))."), std::string::npos);
  r = molconv_run("--to pdb " + good + " " + dir.path + "/X", dir.path);
  EXPECT_NE(r.status, 0);
  r = molconv_run("--to dat " + dir.path + "/missing.alc " + dir.path + "/M.DAT", dir.path);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("missing.alc"), std::string::npos);

  // A rejected conversion leaves no file, not even a temporary one, and
  // an existing output stays as it was.
  dir.write("KEEP.MOL", "old");
  r = molconv_run("--to mol " + wide + " " + dir.path + "/KEEP.MOL", dir.path);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(dir.read("KEEP.MOL"), "old");
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_NE(name, "WIDE.MOL");
    EXPECT_NE(name, "M.DAT");
  }
}

}  // namespace
