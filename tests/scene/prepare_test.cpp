/*
 * Checks the steps that make a loaded molecule ready for its first frame: listing bonds at their
 * atoms, centring, finding the farthest coordinate, deriving the viewing distance from it, and
 * looking up colours and sizes. These are first run singly on small models. Then scene::init runs
 * on the emulated adapter, where the options set beforehand must show in the distance, the cleared
 * pages and the rotation step. The steps work on global state, so each test builds its Model
 * before calling them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace {

using scenetest::AtomSpec;
using scenetest::Model;

// ---- bond lists ----

TEST(FindPartners, ListsEveryBondAtBothEndsInBondOrder) {
  Model m({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 2}, {2, 3}, {3, 3}});
  // Set beforehand so that the check below can see find_partners clear the mark.
  molecule::bind[2].drawn = true;
  scene::find_partners();
  EXPECT_EQ(m.atom(1).anzbind, 1);
  EXPECT_EQ(m.atom(2).anzbind, 2);
  EXPECT_EQ(m.atom(2).bindpnr[0], 1);
  EXPECT_EQ(m.atom(2).bindpnr[1], 2);
  // A bond from an atom to itself is listed there twice.
  EXPECT_EQ(m.atom(3).anzbind, 3);
  EXPECT_EQ(m.atom(3).bindpnr[1], 3);
  EXPECT_EQ(m.atom(3).bindpnr[2], 3);
  for (int b = 1; b <= 3; ++b) EXPECT_FALSE(molecule::bind[b].drawn);
  EXPECT_EQ(scene::extra_count, 0);
}

TEST(FindPartners, BondsBeyondSixAtOneAtomAreKeptInOrder) {
  std::vector<AtomSpec> atoms(12, {0, 0, 0});
  std::vector<scenetest::BondSpec> bonds;
  // Bonds 1 to 9 start at atom 1, bond 10 passes it by and bond 11 reaches it with its second end.
  // The first six fill the atom's own list, which leaves 7, 8, 9 and 11 for the extra list.
  for (int k = 2; k <= 10; ++k) bonds.push_back({1, k});  // nine bonds at atom 1
  bonds.push_back({11, 12});
  bonds.push_back({12, 1});  // a tenth
  Model m(atoms, bonds);
  scene::find_partners();
  EXPECT_EQ(m.atom(1).anzbind, 6);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(m.atom(1).bindpnr[j], j + 1);
  int from = 0, to = 0;
  scene::extra_bonds_of(&m.atom(1), from, to);
  // The extra bonds lie from `from` up to but not including `to`, so equal values mean none. A
  // wrong count stops the test before the entries are read.
  ASSERT_EQ(to - from, 4);
  const uint16_t expected[] = {7, 8, 9, 11};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(scene::extra_bond[from + k].bond, expected[k]);
  scene::extra_bonds_of(&m.atom(12), from, to);
  EXPECT_EQ(to, from);
  EXPECT_EQ(m.atom(12).anzbind, 2);
}

// ---- centring and the farthest coordinate ----

TEST(Schwerpunkt, MovesTheMeanToTheOrigin) {
  // The mean is (3, 2, 0): x is (0 + 3 + 6) / 3 and y is (1 + 1 + 4) / 3, so atom 1 moves to x =
  // -3 and y = -1, and every z stays as it was.
  Model m({{0, 1, -2}, {3, 1, -2}, {6, 4, 4}}, {});
  scene::schwerpunkt();
  EXPECT_DOUBLE_EQ(m.atom(1).xk, -3);
  EXPECT_DOUBLE_EQ(m.atom(2).xk, 0);
  EXPECT_DOUBLE_EQ(m.atom(3).xk, 3);
  EXPECT_DOUBLE_EQ(m.atom(1).yk, -1);
  EXPECT_DOUBLE_EQ(m.atom(3).zk, 4);
}

TEST(Schwerpunkt, EmptyMoleculeChangesNothing) {
  Model m({{5, 5, 5}}, {});
  // The record stays in place while the count is 0, so a loop that ran once regardless would
  // change its 5.
  molecule::atomzahl = 0;
  scene::schwerpunkt();
  molecule::atomzahl = 1;
  EXPECT_EQ(m.atom(1).xk, 5);
}

struct FarCase {
  const char* name;
  std::vector<AtomSpec> atoms;
  double farest;
};

TEST(FindFarest, LargestAbsoluteCoordinateOnAnyAxis) {
  // The measure is the largest single coordinate, not the distance from the origin: (1, -4, 2)
  // gives 4, where the distance would be about 4.58.
  const FarCase cases[] = {
      {"none", {}, 0},
      {"mixed signs", {{1, -4, 2}, {3, 0, 0}}, 4},
      {"off the origin", {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}}, 12},
      {"depth axis", {{0, 0, -9.5}, {1, 1, 1}}, 9.5},
      {"one at the origin", {{0, 0, 0}}, 0},
  };
  for (const FarCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m(c.atoms, {});
    EXPECT_EQ(scene::find_farest(), c.farest);
  }
}

struct DistCase {
  double farest;
  uint16_t centre_row;
  int16_t dist;
};

TEST(StartDist, RoundsHalvesToEvenAndStaysInRange) {
  // The expected value is farest * 700 / centre_row, rounded and kept within 1 to 32767: 5 * 700 /
  // 239 = 14.64 gives 15. With centre_row 0 the quotient is infinite for 5 and goes to the top,
  // while 0 / 0 is no number and goes to 1.
  const DistCase cases[] = {
      {5, 239, 15},                 // 14.64
      {0, 239, 1},                  // a lone atom at the origin: never 0
      {0.1, 239, 1},                // 0.29 would round to 0
      {0.5, 175, 2},                // 2.0
      {2.5 * 239 / 700.0, 239, 2},  // 2.5 to even
      {3.5 * 239 / 700.0, 239, 4},  // 3.5 to even
      {20000, 239, 32767},          // beyond 16 bits
      {HUGE_VAL, 239, 32767},
      {5, 0, 32767},  // a failed mode leaves no screen centre
      {0, 0, 1},
  };
  for (const DistCase& c : cases)
    EXPECT_EQ(scene::start_dist(c.farest, c.centre_row), c.dist) << c.farest << " " << c.centre_row;
}

// ---- colours and sizes from the element table ----

class MakeColors : public ::testing::Test {
 protected:
  // The four-character names serve "*.mol" files and the two-character symbols "*.dat" files; both
  // are padded with blanks, which count in the comparison.
  void SetUp() override {
    entry(1, "C   ", 16, 1.7, "C ");
    entry(2, "CL  ", 48, 1.75, "Cl");
    entry(3, "C   ", 99, 9, "C ");      // a second C: the first decides
    entry(4, "NPL3", 255, 1.55, "N ");  // offset 255 reads as no match
    entry(5, "NPL3", 32, 1.55, "N ");
    entry(6, "BIG ", 64, 2, "Bg");
    // Only the low 8 bits reach the atom, so -5 becomes 251.
    entry(7, "ODD ", -5, 1, "Od");
    entry(8, "XX  ", 511, 3, "Xx");  // low 8 bits 255 again
    molecule::element = table;
  }
  // The table belongs to the fixture and goes away with it, so the global pointer must not outlast
  // it.
  void TearDown() override { molecule::element = nullptr; }
  void entry(int j, const char* name, int16_t farbe, double groesse, const char* symbol) {
    table[j].bezeich = name;
    table[j].farbe = farbe;
    table[j].groesse = groesse;
    table[j].symbol = symbol;
  }
  molecule::teletab table;
};

struct ColourCase {
  const char* filetype;
  const char* element;
  uint8_t color;
  double size;
};

TEST_F(MakeColors, LooksUpNamesByFileType) {
  // An atom's size is a quarter of the table's: 1.7 gives 0.425 and 1.55 gives 0.3875. A name
  // without a match gets colour 112 and size 0.37.
  const ColourCase cases[] = {
      {"*.mol", "C   ", 16, 0.425},
      {"*.mol", "c   ", 16, 0.425},  // upper-cased for the lookup only
      {"*.mol", "Cl  ", 48, 0.4375},
      {"*.mol", "C", 112, 0.37},      // names compare with their blanks
      {"*.mol", "NPL3", 32, 0.3875},  // past the entry with offset 255
      {"*.mol", "BIG ", 64, 0.5},
      {"*.mol", "ODD ", 251, 0.25},
      {"*.mol", "XX  ", 112, 0.37},
      {"*.mol", "ZZ  ", 112, 0.37},
      {"*.mol", "", 112, 0.37},   // an empty name matches no empty entry
      {"*.dat", "C", 16, 0.425},  // one letter gains a blank
      {"*.dat", "c", 112, 0.37},  // case as written
      {"*.dat", "Cl", 48, 0.4375},
      {"*.dat", "CL", 112, 0.37},
      {"*.dat", "C ", 16, 0.425},
      {"*.dat", "Bg", 64, 0.5},
      {"*.dat", "", 112, 0.37},
      {"*.xyz", "C   ", 112, 0.37},  // no reader of this type: defaults
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::string(c.filetype) + " [" + c.element + "]");
    state::option.filetype = c.filetype;
    Model m({{0, 0, 0, c.element}}, {});
    scene::make_colors();
    EXPECT_EQ(m.atom(1).color, c.color);
    EXPECT_DOUBLE_EQ(m.atom(1).size, c.size);
    EXPECT_EQ(m.atom(1).element.str(), c.element);
  }
}

// ---- the whole preparation on the emulated adapter ----

class Init : public scenetest::SceneTest {};

struct InitCase {
  const char* name;
  std::vector<AtomSpec> atoms;
  bool center;
  int16_t dist, maxdist;
};

TEST_F(Init, DistanceFromTheFarthestCoordinate) {
  // dist follows the rule of start_dist with centre row 239: 20 * 700 / 239 = 58.6 gives 59, and
  // centring the same two atoms brings the farthest down to 5 and dist to 15. The maxdist values
  // equal dist / 2 rounded with halves to even, plus 1: 15 gives 8 + 1 = 9, and 5 gives 2 + 1 = 3.
  const InitCase cases[] = {
      {"farthest 5", {{5, 0, 0}, {-1, 2, 0}}, false, 15, 9},
      {"centred first", {{10, 0, 0}, {20, 0, 0}}, true, 15, 9},
      {"off centre", {{10, 0, 0}, {20, 0, 0}}, false, 59, 31},
      {"a lone atom at the origin", {{3, 3, 3}}, true, 1, 1},
      {"no atoms", {}, false, 1, 1},
      {"dist 7", {{7 * 239 / 700.0, 0, 0}}, false, 7, 5},
      {"dist 5", {{5 * 239 / 700.0, 0, 0}}, false, 5, 3},
      {"dist 3", {{3 * 239 / 700.0, 0, 0}}, false, 3, 3},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    state::option.center = c.center;
    Model m(c.atoms, {});
    scene::init();
    EXPECT_TRUE(scene::erfolg);
    // The centre of the 640 by 480 screen, from which dist is derived.
    EXPECT_EQ(scene::maxxh, 319);
    EXPECT_EQ(scene::maxyh, 239);
    EXPECT_EQ(scene::dist, c.dist);
    EXPECT_EQ(scene::maxdist, c.maxdist);
    EXPECT_EQ(scene::actpage, 0);
    EXPECT_TRUE(scene::nicht);
    EXPECT_EQ(fastgraf::activepage, 0);
  }
}

TEST_F(Init, ClearsBothPagesAndLoadsTheStep) {
  Model m({{1, 0, 0}}, {});
  // A mark on each page makes a page that init fails to clear show up in the count below.
  fastgraf::SetActivePage(1);
  fastgraf::Rect(10, 10, 5, 5, 9);
  fastgraf::SetActivePage(0);
  fastgraf::Rect(100, 100, 5, 5, 9);
  state::option.speed = 7;
  scene::init();
  for (int p = 0; p < 2; ++p) {
    const std::vector<uint8_t> page = scenetest::page_pixels(p);
    // An empty page would pass the count below, as 0 equals 0.
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::count(page.begin(), page.end(), 0), long(page.size())) << "page " << p;
  }
  // The step comes from the speed option, which therefore has to be set before init.
  EXPECT_EQ(scene::sin_f, scene::sintab[7]);
}

}  // namespace
