/*
 * Sorts atoms by depth with scene::sortz and checks the order it leaves in molecule::Patom, whose
 * positions run from 1 to atomzahl. A Model fills these globals, the sort moves the pointers, and
 * the Model's records keep the order of creation to compare with. The tests cover order,
 * completeness, ties, depths that do not compare, and agreement with scene::sort_range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "scene_fixture.h"

namespace {

using scenetest::AtomSpec;
using scenetest::Model;

// Only z matters to the sort; x carries the atom's index.
std::vector<AtomSpec> at_depths(const std::vector<double>& z) {
  std::vector<AtomSpec> atoms;
  for (size_t i = 0; i < z.size(); ++i) atoms.push_back({double(i), 0, z[i]});
  return atoms;
}

// Equal neighbours pass, and so does any pair with a NaN, since comparing with NaN is false. A
// list of one atom or none passes without a read.
bool ascending() {
  for (int i = 1; i < molecule::atomzahl; ++i)
    if (molecule::Patom[i + 1]->zk < molecule::Patom[i]->zk) return false;
  return true;
}

// A set drops duplicates, so an atom overwritten by a second copy of another leaves the set one
// short and the comparison fails.
bool same_records(const Model& m) {
  std::set<molecule::ptatom> have(molecule::Patom + 1, molecule::Patom + 1 + molecule::atomzahl);
  return have == std::set<molecule::ptatom>(m.records.begin(), m.records.end());
}

struct SortCase {
  const char* name;
  std::vector<double> z;
};

TEST(DepthOrder, SortsAscendingAndKeepsEveryAtom) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(-50, 50);
  std::vector<double> random(1000), few_values(300);
  for (double& z : random) z = uniform(rng);
  // The remainder keeps the sign of the number divided, so -7 gives -1 and the depths are whole
  // numbers from -2 to 2, with many ties.
  for (double& z : few_values) z = double(int(uniform(rng)) % 3);
  std::vector<double> nearly(500);
  // Every seventh depth drops by 3.5, so entry 7 gets 3.5 and belongs between entries 3 and 4.
  for (size_t i = 0; i < nearly.size(); ++i) nearly[i] = double(i) + ((i % 7 == 0) ? -3.5 : 0);

  const SortCase cases[] = {
      {"single atom", {4}},
      {"two in order", {1, 2}},
      {"two reversed", {2, 1}},
      {"ascending", {-3, -1, 0, 2, 8, 9}},
      {"descending", {9, 8, 2, 0, -1, -3}},
      {"all at one depth", std::vector<double>(50, 1.25)},
      {"three depths", few_values},
      {"nearly sorted", nearly},
      {"a thousand at random", random},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m(at_depths(c.z), {});
    scene::sortz();
    EXPECT_TRUE(ascending());
    EXPECT_TRUE(same_records(m));
  }
}

TEST(DepthOrder, AscendingDistinctDepthsStayInPlace) {
  Model m(at_depths({-3, -1, 0, 2, 8, 9, 11}), {});
  scene::sortz();
  for (int i = 1; i <= molecule::atomzahl; ++i) EXPECT_EQ(molecule::Patom[i], m.records[i - 1]);
}

TEST(DepthOrder, BondsAndBondListsSurviveTheReordering) {
  Model m(at_depths({5, 4, 3, 2, 1}), {{1, 2}, {2, 3}, {5, 1}});
  scene::find_partners();
  scene::sortz();
  // The depths run backwards, so atom 5 comes first. Bonds point at the atom records and not at
  // positions in the list, so bond 3 must still join atoms 5 and 1.
  EXPECT_EQ(molecule::Patom[1], &m.atom(5));
  EXPECT_EQ(molecule::bind[3].p1, &m.atom(5));
  EXPECT_EQ(molecule::bind[3].p2, &m.atom(1));
  EXPECT_EQ(m.atom(1).anzbind, 2);
  EXPECT_EQ(m.atom(1).bindpnr[0], 1);
  EXPECT_EQ(m.atom(1).bindpnr[1], 3);
}

TEST(DepthOrder, EmptyListReadsNoPosition) {
  molecule::atomzahl = 0;
  molecule::Patom[1] = nullptr;  // any read would fault
  scene::sortz();
  EXPECT_EQ(molecule::Patom[1], nullptr);
}

TEST(DepthOrder, EndsOnDepthsThatDoNotCompare) {
  // A coordinate that overflowed to NaN must not run the scans off the list.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Model m(at_depths({3, nan, -1, nan, 7, 0, nan, 2}), {});
  scene::sortz();
  // Order is not checked here, because no order is defined against NaN; what must hold is that the
  // sort returns and loses no atom.
  EXPECT_TRUE(same_records(m));
}

// The frame's sort may take a faster way, but the order it leaves must be
// the one the quicksort itself leaves, ties included, whatever the depths.
TEST(DepthOrder, GivesTheQuicksortsOrderExactly) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> uniform(-30, 30);
  // Kind 0 has no line of its own below and leaves the depths as drawn.
  std::uniform_int_distribution<int> size(1, 1000), kind(0, 4);
  for (int round = 0; round < 300; ++round) {
    std::vector<double> z(size_t(size(rng)));
    const int k = kind(rng);
    for (double& v : z) {
      v = uniform(rng);
      if (k == 1) v = std::round(v);                              // many ties
      if (k == 2) v = v * 1e-300;                                 // tiny, some zero
      if (k == 3 && rng() % 50 == 0) v = rng() % 2 ? -0.0 : 0.0;  // signed zeros
      if (k == 4) v = rng() % 100 == 0 ? v : 1 + v * 1e-9;        // crowded into few buckets
    }
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<molecule::ptatom> by_quicksort;
    {
      Model m(at_depths(z), {});
      // The order of ties can depend on the starting order, so the list is put back to the same
      // start before sortz runs. Both sorts use one Model, which keeps the saved pointers
      // comparable.
      scene::sort_range(1, int16_t(molecule::atomzahl));
      for (int i = 1; i <= molecule::atomzahl; ++i) by_quicksort.push_back(molecule::Patom[i]);
      // The same start list again, through the frame's sort.
      for (size_t i = 0; i < m.records.size(); ++i) molecule::Patom[i + 1] = m.records[i];
      scene::sortz();
      for (int i = 1; i <= molecule::atomzahl; ++i)
        ASSERT_EQ(molecule::Patom[i], by_quicksort[size_t(i - 1)]) << "position " << i;
    }
  }
}

// Atoms at one depth end in the order of their numbers, wherever the
// previous sort left them; distinct depths are unaffected.
TEST(DepthOrder, EqualDepthsEndInAtomNumberOrder) {
  std::mt19937 rng(5);
  std::vector<double> three(200), with_zeros(100);
  for (double& z : three) z = double(rng() % 3);
  // The two zeros compare equal, so they form one tie; a sort on the bits of the number would
  // separate them.
  for (double& z : with_zeros) z = rng() % 2 ? 0.0 : -0.0;
  const SortCase cases[] = {
      {"two at one depth", {1.5, 1.5}},
      {"all at one depth", std::vector<double>(60, -2)},
      {"three depths", three},
      {"signed zeros", with_zeros},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m(at_depths(c.z), {});
    for (int round = 0; round < 5; ++round) {
      // A new shuffle in each round gives the sort another starting order, and the result must not
      // depend on it.
      std::shuffle(molecule::Patom + 1, molecule::Patom + 1 + molecule::atomzahl, rng);
      scene::sortz();
      ASSERT_TRUE(ascending());
      for (int i = 1; i < molecule::atomzahl; ++i) {
        if (molecule::Patom[i]->zk == molecule::Patom[i + 1]->zk) {
          ASSERT_LT(molecule::Patom[i]->number, molecule::Patom[i + 1]->number) << i;
        }
      }
      EXPECT_TRUE(same_records(m));
    }
  }
}

}  // namespace
