// A small molecule on a booted test PC in 640x480, with ball sprites made
// here: what the scene tests draw with.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fastgraf/fastgraf.h"
#include "molecule/model.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "tests/support/disc_sprites.h"

namespace scenetest {

struct AtomSpec {
  double x, y, z;
  std::string element = "C";
};
struct BondSpec {
  int a, b;
  uint8_t colour = 7;
};

// Fills the model (atom records, bonds) and frees it again at the end.
struct Model {
  Model(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    molecule::atomzahl = uint16_t(atoms.size());
    molecule::make_pointerlist();
    for (size_t i = 0; i < atoms.size(); ++i) {
      molecule::tatom& a = *molecule::Patom[i + 1];
      std::memset(static_cast<void*>(&a), 0, sizeof a);
      a.number = uint16_t(i + 1);
      a.xk = atoms[i].x;
      a.yk = atoms[i].y;
      a.zk = atoms[i].z;
      a.element = atoms[i].element;
      a.size = 0.25 * 1.7;
      a.color = 16;
      records.push_back(&a);
    }
    molecule::bindzahl = uint16_t(bonds.size());
    for (size_t i = 0; i < bonds.size(); ++i) {
      molecule::tbind& b = molecule::bind[i + 1];
      b.p1 = molecule::Patom[bonds[i].a];
      b.p2 = molecule::Patom[bonds[i].b];
      b.mehrfach = bonds[i].colour;
      b.drawn = false;
    }
  }
  ~Model() {
    // Depth ordering moves the pointers; free the records we made.
    for (size_t i = 0; i < records.size(); ++i) molecule::Patom[i + 1] = records[i];
    molecule::delete_pointerlist();
    molecule::atomzahl = 0;
    molecule::bindzahl = 0;
  }
  // Atom k (from 1) as given, wherever depth ordering has put it.
  molecule::tatom& atom(int k) const { return *records[size_t(k - 1)]; }
  std::vector<molecule::ptatom> records;
};

// Bytes of the visible part of page p in the current mode.
inline std::vector<uint8_t> page_pixels(int p) {
  const uint32_t w = fastgraf::GetMaxX() + 1u, h = fastgraf::GetMaxY() + 1u;
  const uint32_t banks = (w * h + 0xFFFF) / 0x10000;
  const uint32_t start = uint32_t(p) * banks * 0x10000;
  const uint8_t* mem = pc::vga::video_memory();
  if (start + w * h > pc::vga::video_memory_size()) return {};
  return std::vector<uint8_t>(mem + start, mem + start + w * h);
}

inline uint8_t pixel(const std::vector<uint8_t>& page, int x, int y) {
  return page[size_t(y) * (fastgraf::GetMaxX() + 1u) + size_t(x)];
}

// A booted PC in 640x480 with sprites, both pages cleared, a frame not yet
// drawn on either page: the state scene preparation leaves.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fastgraf::init_driver();
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    ASSERT_TRUE(testsupport::make_disc_sprites());
    scene::make_sintab();
    state::option.filetype = "*.mol";
    state::option.bonds = true;
    state::option.atoms = true;
    state::option.center = false;
    state::option.speed = 2;
    state::option.idnum = 1;
    state::grafmode = fastgraf::g640x480;
    start_display();
  }
  void TearDown() override { testsupport::free_disc_sprites(); }

  // What the display start and init do for the pages and the markers.
  void start_display(int16_t dist = 20) {
    scene::maxxh = uint16_t(fastgraf::GetMaxX() >> 1);
    scene::maxyh = uint16_t(fastgraf::GetMaxY() >> 1);
    fastgraf::SetActivePage(1);
    fastgraf::ClearScreen();
    fastgraf::SetActivePage(0);
    fastgraf::ClearScreen();
    scene::actpage = 0;
    scene::first[0] = scene::first[1] = true;
    scene::nicht = true;
    scene::dist = dist;
    scene::maxdist = 1;
    scene::sin_factor();
  }

  pc::testing::Booted pc;
};

}  // namespace scenetest
