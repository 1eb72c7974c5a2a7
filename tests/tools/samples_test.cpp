// The sample molecules the build makes in the home directory with the
// converter, read by the viewer's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "scene/scene.h"
#include "tests/molecule/reader_fixture.h"
#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::home_files;
using testsupport::read_file;

// The counts as the header states them: "  847 ATOMS,   865 BONDS, ..."
void header_counts(const std::string& text, int& atoms, int& bonds) {
  std::istringstream header(text.substr(0, text.find('\n')));
  std::string word;
  header >> atoms >> word >> bonds;
}

class Samples : public moltest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    dir.write("KALOSKOP.TAB", read_file(KALOSKOP_SOURCE_DIR "/data/KALOSKOP.TAB"));
    molecule::read_perisys();
  }
  void TearDown() override {
    molecule::free_perisys();
    ReaderTest::TearDown();
  }
};

TEST_F(Samples, EveryMolFileIsReadWithItsHeaderCounts) {
  const auto files = home_files(".MOL");
  ASSERT_GE(files.size(), 17u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string text = read_file(KALOSKOP_HOME_DIR "/" + name);
    int atoms = -1, bonds = -1;
    header_counts(text, atoms, bonds);
    ASSERT_GT(atoms, 0);
    ASSERT_TRUE(read_mol(text));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(molecule::atomzahl, atoms);
    EXPECT_EQ(molecule::bindzahl, bonds);
    for (int k = 1; k <= molecule::bindzahl; ++k) {
      ASSERT_NE(number_of(molecule::bind[k].p1), 0) << "bond " << k;
      ASSERT_NE(number_of(molecule::bind[k].p2), 0) << "bond " << k;
    }
  }
}

// Every atom of every sample, in both formats, finds an entry of its own:
// none falls to the unknown element's colour (112), and the metal complex
// and the crystal keep their metals.
TEST_F(Samples, EveryAtomHasItsOwnTableEntryInBothFormats) {
  std::set<std::string> symbols;
  for (const char* ext : {".MOL", ".DAT"}) {
    const bool dat = std::string(ext) == ".DAT";
    for (const std::string& name : home_files(ext)) {
      SCOPED_TRACE(name);
      const std::string text = read_file(KALOSKOP_HOME_DIR "/" + name);
      ASSERT_TRUE(dat ? read_dat(text) : read_mol(text));
      for (int i = 1; i <= molecule::atomzahl; ++i) {
        const std::string element = atom(i).element.str();
        const int j = molecule::element_entry(element, dat);
        ASSERT_NE(j, 0) << "atom " << i << " \"" << element << "\"";
        if (element != "Du" && element != "DU  ") {
          EXPECT_NE(molecule::element[j].farbe, 112) << element;
        }
        if (dat) symbols.insert(element);
      }
    }
  }
  for (const char* s : {"Fe", "Na", "Cl", "S", "N", "O", "H", "C"})
    EXPECT_TRUE(symbols.count(s)) << s << " in no sample";
}

// The sprite the viewer draws an atom with: |round(size * 500 / (zk -
// dist))| + 1, at most 28, with size 0.25 x the table's size factor.
int sprite_at(double groesse, double depth, double dist) {
  const double projected = std::fabs(std::nearbyint(scene::size * groesse * 500 / (depth - dist)));
  return std::min(int(projected) + 1, 28);
}

// Every sample, on the default 640x480 screen (maxyh 239), can be seen from
// a distance within its zoom range (from half its opening distance, plus
// one, to 62) at which no atom near the middle plane needs the largest
// sprite, where sizes would look alike, and from which hydrogen, carbon and
// sulphur or a metal at the middle plane are drawn with three growing
// sprites. The closest such distance is the one checked.
TEST_F(Samples, ElementSizesAreToldApartWithinTheZoomRange) {
  for (const std::string& name : home_files(".MOL")) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(read_mol(read_file(KALOSKOP_HOME_DIR "/" + name)));
    double mean[3] = {0, 0, 0};
    for (int i = 1; i <= molecule::atomzahl; ++i) {
      mean[0] += atom(i).xk, mean[1] += atom(i).yk, mean[2] += atom(i).zk;
    }
    double farest = 0;
    for (int i = 1; i <= molecule::atomzahl; ++i)
      for (int k = 0; k < 3; ++k) {
        const double v[3] = {atom(i).xk, atom(i).yk, atom(i).zk};
        farest = std::max(farest, std::fabs(v[k] - mean[k] / molecule::atomzahl));
      }
    std::map<std::string, double> groesse;  // by symbol, of the elements in the sample
    const auto largest = [&](double dist) {
      int most = 0;
      for (int i = 1; i <= molecule::atomzahl; ++i) {
        const int j = molecule::element_entry(atom(i).element.str(), false);
        EXPECT_NE(j, 0) << atom(i).element.str();
        if (j == 0) continue;
        groesse[molecule::element[j].symbol.str()] = molecule::element[j].groesse;
        const double depth = atom(i).zk - mean[2] / molecule::atomzahl;
        if (std::fabs(depth) <= 0.1 * farest + 0.05)
          most = std::max(most, sprite_at(molecule::element[j].groesse, depth, dist));
      }
      return most;
    };
    const double opening = std::nearbyint(farest * 700.0 / 239);
    double dist = std::nearbyint(opening * 0.5) + 1;
    while (largest(dist) >= 28 && dist < 62) ++dist;
    ASSERT_LT(largest(dist), 28) << "the largest sprite even at distance " << dist;
    const auto below = [&](const char* a, const char* b) {
      if (groesse.count(a) && groesse.count(b)) {
        EXPECT_LT(sprite_at(groesse[a], 0, dist), sprite_at(groesse[b], 0, dist))
            << a << " and " << b << " at distance " << dist;
      }
    };
    below("H ", "C ");
    for (const char* heavy : {"S ", "Fe", "Na"}) below("C ", heavy);
  }
}

}  // namespace
