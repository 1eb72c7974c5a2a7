#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "scene_fixture.h"

namespace {

using scenetest::AtomSpec;
using scenetest::BondSpec;
using scenetest::Model;
using scenetest::page_pixels;
using scenetest::pixel;

struct State {
  std::vector<AtomSpec> atoms;
  int16_t dist;
  bool bonds, atoms_on;
};

class Render : public scenetest::SceneTest {
 protected:
  static void frame() {
    scene::sortz();
    scene::plotmol();
  }
  static State snapshot(const Model& m) {
    State s{{}, scene::dist, state::option.bonds, state::option.atoms};
    for (molecule::ptatom a : m.records) s.atoms.push_back({a->xk, a->yk, a->zk});
    return s;
  }
  static void restore(Model& m, const State& s) {
    for (size_t i = 0; i < s.atoms.size(); ++i) {
      m.records[i]->xk = s.atoms[i].x;
      m.records[i]->yk = s.atoms[i].y;
      m.records[i]->zk = s.atoms[i].z;
    }
    scene::dist = s.dist;
    state::option.bonds = s.bonds;
    state::option.atoms = s.atoms_on;
  }
  // Page p as one frame of state s draws it on a cleared page.
  static std::vector<uint8_t> fresh(Model& m, const State& s, int p) {
    restore(m, s);
    fastgraf::SetActivePage(uint8_t(p));
    fastgraf::ClearScreen();
    scene::actpage = int16_t(p);
    scene::first[p] = true;
    frame();
    return page_pixels(p);
  }
  // A molecule of n atoms spread in a ball of radius r, bonded in a chain
  // with a few cross bonds, in several colours.
  static void random_molecule(int n, double r, std::vector<AtomSpec>& atoms,
                              std::vector<BondSpec>& bonds, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-r, r);
    for (int i = 0; i < n; ++i) atoms.push_back({u(rng), u(rng), u(rng)});
    for (int i = 2; i <= n; ++i) bonds.push_back({i - 1, i, uint8_t(1 + i % 11)});
    for (int i = 5; i <= n; i += 5) bonds.push_back({i, 1 + (i * 7) % n, 4});
  }

  // Runs frames with the model turning and zooming between them; checks
  // that each page holds exactly what its last frame drew.
  void check_pages_after(Model& m, int frames, int16_t zoom_step, bool toggle) {
    std::vector<State> drawn;
    for (int k = 0; k < frames; ++k) {
      if (toggle && k % 3 == 2) state::option.atoms = !state::option.atoms;
      if (toggle && k % 4 == 3) state::option.bonds = !state::option.bonds;
      drawn.push_back(snapshot(m));
      frame();
      scene::rotx(1);
      scene::roty(-1);
      scene::dist = int16_t(scene::dist + zoom_step);
    }
    // Frame k was drawn on page k mod 2.
    const int last = frames - 1;
    std::vector<uint8_t> held[2] = {page_pixels(last % 2), page_pixels((last - 1) % 2)};
    for (const std::vector<uint8_t>& page : held) {
      ASSERT_EQ(page.size(), 640u * 480u);
      EXPECT_GT(page.size() - size_t(std::count(page.begin(), page.end(), 0)), 100u);
    }
    const std::vector<uint8_t> expect_last = fresh(m, drawn[last], last % 2);
    const std::vector<uint8_t> expect_before = fresh(m, drawn[last - 1], (last - 1) % 2);
    EXPECT_TRUE(held[0] == expect_last) << "page of frame " << last;
    EXPECT_TRUE(held[1] == expect_before) << "page of frame " << last - 1;
  }
};

// Two overlapping balls at one depth: every frame draws them in the same
// order, the higher atom number last, so a still picture does not flicker.
TEST_F(Render, BallsAtOneDepthLookTheSameInEveryFrame) {
  uint8_t on_top = 0;
  {
    Model alone({{0.1, 0, 0}}, {});
    alone.atom(1).color = 48;
    frame();
    on_top = pixel(page_pixels(0), 320, 240);
  }
  start_display();
  Model m({{-0.1, 0, 0}, {0.1, 0, 0}}, {});
  m.atom(1).color = 16;
  m.atom(2).color = 48;
  std::vector<uint8_t> first;
  for (int k = 0; k < 6; ++k) {
    frame();
    const std::vector<uint8_t> page = page_pixels(k % 2);
    if (k == 0) first = page;
    EXPECT_TRUE(page == first) << "frame " << k;
  }
  EXPECT_NE(on_top, 0);
  EXPECT_EQ(pixel(first, 320, 240), on_top);
}

TEST_F(Render, FirstTwoFramesEraseNothing) {
  Model m({{0, 0, 0}, {2, 1, 0}}, {{1, 2}});
  scene::find_partners();
  // Records that would clear a marker if the first frames erased anything.
  for (molecule::ptatom a : m.records)
    for (int p = 0; p < 2; ++p) a->old[p] = {620, 460, 1, 20, 20};
  for (int p = 0; p < 2; ++p) scene::oldline[1][p] = {600, 470, 639, 470};
  for (int p = 0; p < 2; ++p) {
    fastgraf::SetActivePage(uint8_t(p));
    fastgraf::Rect(630, 470, 1, 1, 200);
  }
  fastgraf::SetActivePage(0);
  frame();
  EXPECT_EQ(pixel(page_pixels(0), 630, 470), 200);
  frame();
  EXPECT_EQ(pixel(page_pixels(1), 630, 470), 200);
  EXPECT_EQ(pixel(page_pixels(0), 630, 470), 200);
  EXPECT_FALSE(scene::first[0]);
  EXPECT_FALSE(scene::first[1]);
}

TEST_F(Render, ThirdFrameErasesOnPageZeroWhatTheFirstDrew) {
  Model m({{0, 0, 0}, {4, 1, 0}, {-3, -3, 2}}, {{1, 2}, {2, 3, 4}});
  scene::find_partners();
  frame();
  const std::vector<uint8_t> after_first = page_pixels(0);
  scene::rotz(1);
  scene::rotz(1);
  frame();
  EXPECT_TRUE(page_pixels(0) == after_first) << "frame 2 went to page 1";
  state::option.speed = 40;
  scene::sin_factor();
  scene::rotz(1);
  const State s3 = snapshot(m);
  frame();
  const std::vector<uint8_t> third = page_pixels(0);
  EXPECT_FALSE(third == after_first);
  EXPECT_TRUE(third == fresh(m, s3, 0));
}

TEST_F(Render, EveryPageHoldsExactlyItsLastFrame) {
  std::vector<AtomSpec> atoms;
  std::vector<BondSpec> bonds;
  random_molecule(120, 8, atoms, bonds, 3);
  Model m(atoms, bonds);
  scene::find_partners();
  state::option.speed = 9;
  scene::sin_factor();
  check_pages_after(m, 9, 0, false);
}

TEST_F(Render, PagesStayExactWhileZoomingAndSwitchingWhatIsDrawn) {
  std::vector<AtomSpec> atoms;
  std::vector<BondSpec> bonds;
  random_molecule(60, 12, atoms, bonds, 11);  // partly off the screen
  Model m(atoms, bonds);
  scene::find_partners();
  start_display(30);
  state::option.speed = 5;
  scene::sin_factor();
  check_pages_after(m, 12, -2, true);
}

TEST_F(Render, AtomsAtOrBehindTheEyeAreNotDrawnAndTheEraseStaysExact) {
  std::vector<AtomSpec> atoms;
  std::vector<BondSpec> bonds;
  random_molecule(80, 6, atoms, bonds, 5);
  atoms.push_back({0.5, 0.5, 4});       // exactly at the eye
  atoms.push_back({1, -1, 4 - 1e-12});  // just in front of it
  atoms.push_back({3, 3, 40});          // far behind it
  bonds.push_back({81, 1});
  bonds.push_back({82, 2});
  bonds.push_back({83, 81});
  Model m(atoms, bonds);
  scene::find_partners();
  start_display(4);
  state::option.speed = 13;
  scene::sin_factor();
  check_pages_after(m, 8, 0, false);
  for (molecule::ptatom a : m.records)
    for (int p = 0; p < 2; ++p) {
      EXPECT_GE(a->old[p].os, 1);
      EXPECT_LE(a->old[p].os, 28);
      if (!scene::in_front(*a)) continue;
      EXPECT_LE(std::abs(a->screenx), 16383);
      EXPECT_LE(std::abs(a->screeny), 16383);
    }
}

TEST_F(Render, AtomBehindTheEyeLeavesAnEmptyPlacement) {
  Model m({{0, 0, 10}, {0, 0, 30}}, {{1, 2}});
  scene::find_partners();
  frame();  // dist 20: atom 2 lies behind the eye
  const molecule::toldatom_entry& o = m.atom(2).old[0];
  EXPECT_EQ(o.osx, 0);
  EXPECT_EQ(o.osy, 0);
  EXPECT_EQ(o.os, 1);
  scene::TLine bond{scene::oldline[1][0].olx1, scene::oldline[1][0].oly1, scene::oldline[1][0].olx2,
                    scene::oldline[1][0].oly2};
  EXPECT_FALSE(scene::clip2(bond)) << "a bond to it is recorded as drawing nothing";
  const std::vector<uint8_t> page = page_pixels(0);
  EXPECT_EQ(std::count(page.begin(), page.end(), 7), 0);
}

struct PlacementCase {
  double size;
  int16_t os;
};

TEST_F(Render, SpriteNumberGrowsWithTheProjectedSize) {
  // At dist 500 an atom in the plane zk = 0 projects its size unscaled.
  const PlacementCase cases[] = {
      {0.4, 1}, {0.5, 1},   {0.6, 2},   {1.5, 3},   {2.5, 3},
      {3.5, 5}, {26.5, 27}, {26.6, 28}, {1000, 28}, {1e300, 28},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.size);
    Model m({{-100, 50, 0}}, {});
    start_display(500);
    m.atom(1).size = c.size;
    frame();
    const molecule::toldatom_entry& o = m.atom(1).old[0];
    EXPECT_EQ(m.atom(1).screenx, 419);  // positive x is drawn left of centre
    EXPECT_EQ(m.atom(1).screeny, 189);  // positive y above it
    EXPECT_EQ(o.os, c.os);
    EXPECT_EQ(o.osx, 2 * c.os - 1);
    EXPECT_EQ(o.osy, 2 * c.os - 1);
    EXPECT_EQ(o.ox, 419 - o.osx / 2);
    EXPECT_EQ(o.oy, 189 - o.osy / 2 + 1);
    const std::vector<uint8_t> page = page_pixels(0);
    EXPECT_NE(pixel(page, 419, 189 + 1), 0) << "the ball's centre is drawn";
  }
}

TEST_F(Render, EveryBondIsDrawnHoweverManyMeetAtOneAtom) {
  // Ten bonds at the centre atom, each in its own colour; balls off.
  std::vector<AtomSpec> atoms{{0, 0, 0}};
  std::vector<BondSpec> bonds;
  for (int k = 0; k < 10; ++k) {
    atoms.push_back({5 * std::cos(k * M_PI / 5), 5 * std::sin(k * M_PI / 5), 0});
    bonds.push_back({1, k + 2, uint8_t(k + 1)});
  }
  Model m(atoms, bonds);
  scene::find_partners();
  state::option.atoms = false;
  frame();
  const std::vector<uint8_t> page = page_pixels(0);
  for (int k = 0; k < 10; ++k) {
    const molecule::tatom& end = m.atom(k + 2);
    const int mx = (end.screenx + m.atom(1).screenx) / 2,
              my = (end.screeny + m.atom(1).screeny) / 2;
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) found |= pixel(page, mx + dx, my + dy) == k + 1;
    EXPECT_TRUE(found) << "bond " << k + 1;
  }
  // ... and erased exactly two frames later.
  frame();
  m.atom(3).xk += 1;
  const State s = snapshot(m);
  frame();
  EXPECT_TRUE(page_pixels(0) == fresh(m, s, 0));
}

// Turning frames drawn twice on the same cleared page: by plotmol, then by
// `steps` from the same bond marks, which gets plotmol's ball placements to
// check. Both must leave the same pixels, line records and marks.
template <class Steps>
void FramesAgainstSteps(int frames, Steps steps) {
  for (int frame_number = 0; frame_number < frames; ++frame_number) {
    SCOPED_TRACE(frame_number);
    scene::rotx(1);
    scene::roty(-1);
    scene::sortz();
    const int p = scene::actpage;
    const bool nicht = scene::nicht;
    std::vector<bool> marks;
    for (int b = 1; b <= molecule::bindzahl; ++b) marks.push_back(molecule::bind[b].drawn);
    fastgraf::SetActivePage(uint8_t(p));
    fastgraf::ClearScreen();
    scene::first[p] = true;
    scene::plotmol();
    const std::vector<uint8_t> fast_page = page_pixels(p);
    std::vector<molecule::toldatom_entry> fast_balls;
    for (int i = 1; i <= molecule::atomzahl; ++i) fast_balls.push_back(molecule::Patom[i]->old[p]);
    std::vector<scene::toldline_entry> fast_lines;
    std::vector<bool> fast_marks;
    for (int b = 1; b <= molecule::bindzahl; ++b) {
      fast_lines.push_back(scene::oldline[b][p]);
      fast_marks.push_back(molecule::bind[b].drawn);
    }
    for (int b = 1; b <= molecule::bindzahl; ++b) molecule::bind[b].drawn = marks[b - 1];
    scene::nicht = nicht;
    const int16_t next = scene::actpage;
    scene::actpage = int16_t(p);
    fastgraf::SetActivePage(uint8_t(p));
    fastgraf::ClearScreen();
    steps(fast_balls);
    EXPECT_TRUE(page_pixels(p) == fast_page);
    for (int b = 1; b <= molecule::bindzahl; ++b) {
      EXPECT_EQ(molecule::bind[b].drawn, fast_marks[b - 1]) << "bond " << b;
      const scene::toldline_entry& o = scene::oldline[b][p];
      const scene::toldline_entry& f = fast_lines[b - 1];
      EXPECT_TRUE(o.olx1 == f.olx1 && o.oly1 == f.oly1 && o.olx2 == f.olx2 && o.oly2 == f.oly2)
          << "bond " << b;
    }
    scene::nicht = !nicht;
    scene::actpage = next;
    fastgraf::SetActivePage(uint8_t(next));
  }
}

// plotmol takes each atom's bonds without a jump per bond; the plain form
// is draw_bonds atom by atom. Over turning frames of a molecule with hubs of more than
// six bonds (the extra list), two bonds between the same atoms and a bond
// off the screen, both must draw the same lines in the same order
// (overlapping lines of different colours tell the order), record the same
// lines and leave the same marks.
TEST_F(Render, BondsInTheOrderOfDrawBondsAtomByAtom) {
  std::vector<AtomSpec> atoms;
  std::vector<BondSpec> bonds;
  random_molecule(120, 9, atoms, bonds, 4);
  for (int k = 10; k <= 120; k += 9) bonds.push_back({1, k, uint8_t(1 + k % 13)});  // a hub
  for (int k = 20; k <= 120; k += 11) bonds.push_back({7, k, uint8_t(2 + k % 7)});  // another
  bonds.push_back({3, 4, 9});  // two bonds between the same atoms
  atoms[50] = {400, 0, 0};     // off the screen
  Model m(atoms, bonds);
  scene::find_partners();
  ASSERT_GT(scene::extra_count, 0);
  state::option.atoms = false;
  start_display();
  FramesAgainstSteps(12, [](const std::vector<molecule::toldatom_entry>&) {
    scene::project_atoms();
    for (int i = 1; i <= molecule::atomzahl; ++i) scene::draw_bonds(i);
  });
}

// The projection as written out for an atom in front of the eye: each of
// its three values its own quotient, rounded to nearest with halves to
// even; screen positions kept within +-16383.
struct Projected {
  int16_t x, y, os;
};
Projected plain_projection(const molecule::tatom& a) {
  const double den = a.zk - scene::dist;
  const double os = std::fabs(std::nearbyint(a.size * scene::d / den)) + 1;
  const auto screen = [](double v) { return int16_t(std::clamp(v, -16383.0, 16383.0)); };
  return {screen(std::nearbyint(a.xk * scene::d / den) + scene::maxxh),
          screen(std::nearbyint(a.yk * scene::d / den) + scene::maxyh), int16_t(os < 28 ? os : 28)};
}

// The projection's rounding and range, x and y alike: an atom 500 in
// front of the eye (zk = dist - 500) lands at minus its coordinate from
// the centre, so that each coordinate below is the quotient to round.
TEST_F(Render, ProjectionRoundsHalvesToEvenAndKeepsTheScreenRange) {
  struct Case {
    double v;
    double rounded;  // of the quotient -v: the screen x from the centre, before the range
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, -2},
      {2.5, -2},
      {-0.5, 0},
      {-1.5, 2},
      {-2.5, 2},
      {0.49, 0},
      {-3.75, 4},
      {1234.5, -1234},
      {16000, -16000},
      {17000, -17000},
      {-20000, 20000},
      {1e300, -1e300},
      {-1e300, 1e300},
      {INFINITY, -INFINITY},
      {-INFINITY, INFINITY},
      {NAN, NAN},
      {4503599627370497.0, -4503599627370497.0},
  };
  std::vector<AtomSpec> atoms;
  for (const Case& c : cases) atoms.push_back({c.v, -c.v, 20.0 - 500});
  Model m(atoms, {});
  scene::dist = 20;
  scene::project_atoms();
  // The range, where NaN goes to its low end.
  const auto on_screen = [](double centre, double from_centre) {
    const double v = centre + from_centre;
    return int16_t(v >= -16383 ? std::min(v, 16383.0) : -16383);
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].v);
    const molecule::tatom& a = m.atom(int(i + 1));
    EXPECT_EQ(a.screenx, on_screen(scene::maxxh, cases[i].rounded));
    EXPECT_EQ(a.screeny, on_screen(scene::maxyh, -cases[i].rounded));
  }
}

// The whole frame against its steps one by one: project_atoms, then atom
// by atom in depth order the ball's placement worked out from its
// projected size, draw_bonds and the sprite. Over turning frames of a
// molecule partly off the screen and partly behind the eye, both must
// leave the same pixels, placements, line records and marks.
TEST_F(Render, FrameDrawsWhatItsStepsOneByOneDraw) {
  std::vector<AtomSpec> atoms;
  std::vector<BondSpec> bonds;
  random_molecule(150, 12, atoms, bonds, 8);
  atoms[20] = {300, 5, 0};  // off the screen
  atoms[30] = {1, 1, 40};   // behind the eye
  Model m(atoms, bonds);
  scene::find_partners();
  start_display(16);
  for (size_t i = 0; i < m.records.size(); ++i) {
    m.records[i]->color = uint8_t(16 + 16 * (i % 5));
    m.records[i]->size = 0.25 * (0.8 + 0.3 * double(i % 4));
  }
  FramesAgainstSteps(10, [](const std::vector<molecule::toldatom_entry>& fast_balls) {
    scene::project_atoms();
    for (int i = 1; i <= molecule::atomzahl; ++i) {
      molecule::tatom& a = *molecule::Patom[i];
      molecule::toldatom_entry o{0, 0, 1, 0, 0};
      if (scene::in_front(a)) {
        const Projected plain = plain_projection(a);
        EXPECT_TRUE(a.screenx == plain.x && a.screeny == plain.y) << "atom of rank " << i;
        o.os = plain.os;
        o.osx = int16_t(state::blob[o.os]->b);
        o.osy = int16_t(state::blob[o.os]->h);
      }
      o.ox = int16_t(a.screenx - o.osx / 2);
      o.oy = int16_t(a.screeny - o.osy / 2 + 1);
      const molecule::toldatom_entry& f = fast_balls[i - 1];
      EXPECT_TRUE(f.ox == o.ox && f.oy == o.oy && f.os == o.os && f.osx == o.osx && f.osy == o.osy)
          << "atom of rank " << i;
      scene::draw_bonds(i);
      if (o.osx > 0) fastgraf::PutShapeAdd(o.ox, o.oy, a.color, state::blob[o.os]);
    }
  });
}

TEST_F(Render, BondOffTheScreenOnOneSideIsNeitherDrawnNorErased) {
  Model m({{100, 0, 0}, {120, 0, 0}, {0, 0, 0}}, {{1, 2}, {2, 3, 4}});
  scene::find_partners();
  state::option.atoms = false;
  frame();
  const scene::toldline_entry& o = scene::oldline[1][0];
  EXPECT_EQ(o.olx1, m.atom(1).screenx);  // the unclipped ends are kept
  EXPECT_EQ(o.olx2, m.atom(2).screenx);
  EXPECT_LT(o.olx1, 0);
  EXPECT_LT(o.olx2, 0);
  const std::vector<uint8_t> page = page_pixels(0);
  EXPECT_EQ(std::count(page.begin(), page.end(), 7), 0);
}

TEST_F(Render, BallsOffStillRecordAndEraseTheirRectangles) {
  Model m({{0, 0, 0}, {3, 0, 0}}, {{1, 2}});
  scene::find_partners();
  state::option.atoms = false;
  frame();
  const std::vector<uint8_t> page = page_pixels(0);
  EXPECT_GT(m.atom(1).old[0].osx, 0);
  for (uint8_t v : page) ASSERT_TRUE(v == 0 || v == 7) << "only the bond line";
  EXPECT_GT(std::count(page.begin(), page.end(), 7), 0);
}

TEST_F(Render, PagesAlternateAndThePageDrawnIsShown) {
  Model m({{0, 0, 0}}, {});
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(scene::actpage, k % 2);
    const bool parity = scene::nicht;
    frame();
    EXPECT_EQ(scene::nicht, !parity);
    EXPECT_EQ(fastgraf::activepage, (k + 1) % 2);
    EXPECT_EQ(pc::vga::display_start(), uint32_t(k % 2) * 5 * 0x10000);
  }
}

}  // namespace
