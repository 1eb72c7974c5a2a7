// The molecule display of the real program, headless: what the first frame
// shows, the keys and the mouse in the view, and leaving it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "molecule/elements.h"
#include "molecule/model.h"
#include "pc/dos/dirsearch.h"
#include "pc/testing/test_host.h"
#include "scene/scene.h"
#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::home_files;
using testsupport::Image;
using testsupport::RunOptions;
using testsupport::RunResult;

// Keys that open entry `name` of the list of one file type, from its top.
std::string open_entry(const std::vector<std::string>& list, const std::string& name) {
  // Home puts the selection at the top, then one Down follows per entry ahead of the wanted one,
  // so the third name gets two. The list must therefore be in the menu's own order. A name that is
  // not in it yields one Down per entry and no error.
  std::string s = "key home\n";
  const auto at = std::find(list.begin(), list.end(), name);
  for (auto i = list.begin(); i != at; ++i) s += "key down\n";
  return s + "key enter\nwait 200\n";
}

// The start: the menu is up after the program's first second. The default
// file type is *.dat; f switches to *.mol.
const char* const start = "wait 1500\n";

// The name keeps the blanks of its four-character column, since the element lookup is given it
// unchanged.
struct MolAtom {
  double x, y, z;
  std::string name;
};
// a and b are atom numbers counted from 1, as in the file, so users subtract 1 to index a vector.
// kind is the eight-character column with its trailing blanks.
struct MolBond {
  int a, b;
  std::string kind;
};

// A *.mol file as its columns give it (the file's first column is z).
bool read_mol(const std::string& text, std::vector<MolAtom>& atoms, std::vector<MolBond>& bonds) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find("\r\n", p);
    // A last line without CR LF still counts; p then lands beyond the end and stops the loop.
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  if (lines.empty()) return false;
  // The first line holds the atom count in columns 1 to 4 and the bond count in columns 14 to 17,
  // counted from 0. std::stoi throws if a field holds no number.
  const int n = std::stoi(lines[0].substr(1, 4)), nb = std::stoi(lines[0].substr(14, 4));
  // One header line, n atom lines and nb bond lines must be there before any is indexed; lines
  // beyond them are ignored.
  if (int(lines.size()) < 1 + n + nb) return false;
  for (int k = 1; k <= n; ++k)
    atoms.push_back({std::stod(lines[k].substr(30, 8)), std::stod(lines[k].substr(21, 8)),
                     std::stod(lines[k].substr(12, 8)), lines[k].substr(6, 4)});
  for (int k = 1; k <= nb; ++k) {
    const std::string& l = lines[n + k];
    // A line too short for the whole kind column gives an empty kind, which the bond colour choice
    // treats as the default.
    bonds.push_back({std::stoi(l.substr(8, 3)), std::stoi(l.substr(14, 3)),
                     l.size() >= 27 ? l.substr(19, 8) : ""});
  }
  return true;
}

struct Point {
  int x, y;
  int radius;  // of the ball's sprite, in pixels
};

// Where the first frame puts each atom: centred, at the scene's starting
// distance, projected onto 640x480 (centre 319, 239), each ball sized by the
// element table of the home as the scene looks its *.mol name up.
std::vector<Point> projection(std::vector<MolAtom> atoms) {
  // mean gathers plain sums here; the division by n happens where each atom is shifted.
  MolAtom mean{0, 0, 0, ""};
  for (const MolAtom& a : atoms) mean = {mean.x + a.x, mean.y + a.y, mean.z + a.z, ""};
  const double n = double(atoms.size());
  double farest = 0;
  for (MolAtom& a : atoms) {
    a = {a.x - mean.x / n, a.y - mean.y / n, a.z - mean.z / n, a.name};
    // The largest distance from the centre along any single axis, not the radius of a sphere;
    // start_dist derives the viewing distance from it.
    farest = std::max({farest, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  }
  constexpr uint16_t centre_x = 319, centre_y = 239;
  const double dist = scene::start_dist(farest, centre_y);
  const pc::testing::Booted machine;
  // read_perisys takes no path, so the home is made the current directory first, while the booted
  // machine is alive.
  EXPECT_EQ(pc::dos::chdir(std::string("C:") + KALOSKOP_HOME_DIR), 0);
  molecule::read_perisys();
  std::vector<Point> screen;
  for (const MolAtom& a : atoms) {
    // Entry 0 means the name was not found, and the ball then gets the size for unknown elements.
    const int j = molecule::element_entry(a.name, false);
    const double size =
        scene::size * (j != 0 ? molecule::element[j].groesse : scene::unknown_groesse);
    const double den = a.z - dist;
    // The projected size is rounded, made positive whatever the sign of den, raised by one and
    // capped at 28: 11.6 gives 13, and 30 gives 28.
    const int os = std::min(28, int(std::fabs(std::nearbyint(size * scene::d / den))) + 1);
    screen.push_back({int(std::nearbyint(a.x * scene::d / den)) + centre_x,
                      int(std::nearbyint(a.y * scene::d / den)) + centre_y, os});
  }
  // Released only after the loop, which reads element for every known atom.
  molecule::free_perisys();
  return screen;
}

// Each channel may differ by up to 4, so 200 matches 204 but not 205. This absorbs rounding when
// six-bit palette values are scaled to eight bits.
bool same_colour(const uint8_t* px, const uint8_t* rgb) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(px[c]) - int(rgb[c])) > 4) return false;
  return true;
}

// The 8-bit colour of palette entry i as the screen shows it.
std::vector<uint8_t> palette_rgb(int i) {
  const std::string pal = testsupport::read_file(std::string(KALOSKOP_HOME_DIR) + "/KALOSKOP.PAL");
  std::vector<uint8_t> rgb(3, 0);
  // A missing or short palette file gives black instead of a read past its end.
  if (pal.size() < 768) return rgb;
  // Entries are three bytes each, of which the low six bits count: 63 becomes 255 and 32 becomes
  // 130.
  for (int c = 0; c < 3; ++c)
    rgb[c] = uint8_t(std::lround((uint8_t(pal[3 * i + c]) & 63) * 255 / 63.0));
  return rgb;
}

// Computes the expected picture from the molecule file on its own and compares single pixels, so
// small differences in shading or ball edges do not fail it.
TEST(View, FirstFrameShowsBallsAndBondsWhereTheProjectionPutsThem) {
  const std::vector<std::string> mols = home_files(".MOL");
  ASSERT_NE(std::find(mols.begin(), mols.end(), "CAFFEINE.MOL"), mols.end());
  RunOptions o;
  o.script = std::string(start) + "key f\nwait 100\n" + open_entry(mols, "CAFFEINE.MOL") +
             "shot view\nkey esc\nwait 300\nshot menu\nkey ctrl-q\nwait 500\n";
  const RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<MolAtom> atoms;
  std::vector<MolBond> bonds;
  ASSERT_TRUE(read_mol(testsupport::read_file(std::string(KALOSKOP_HOME_DIR) + "/CAFFEINE.MOL"),
                       atoms, bonds));
  const std::vector<Point> at = projection(atoms);
  Image view;
  ASSERT_TRUE(testsupport::shot_png(r, "view", view));
  ASSERT_EQ(view.width, 640);
  ASSERT_EQ(view.height, 480);
  const uint8_t* background = view.at(0, 0);
  // Every ball's centre (one row below the atom's point) is drawn.
  for (size_t k = 0; k < at.size(); ++k) {
    // y stops short of 479 because the check below reads the row under the point.
    ASSERT_TRUE(at[k].x >= 0 && at[k].x < 640 && at[k].y >= 0 && at[k].y < 479);
    EXPECT_FALSE(same_colour(view.at(at[k].x, at[k].y + 1), background)) << "atom " << k + 1;
  }
  // Bond colours at bond midpoints that no ball can cover.
  int checked = 0;
  for (const MolBond& b : bonds) {
    const Point p1 = at[b.a - 1], p2 = at[b.b - 1];
    const int mx = (p1.x + p2.x) / 2, my = (p1.y + p2.y) / 2;
    bool covered = false;
    // Every ball counts, whether in front of the bond or behind it. The two extra pixels keep the
    // 3x3 search below off the ball's edge: with radius 10, a midpoint 12 pixels away is skipped
    // and one 13 away is checked.
    for (const Point& a : at) covered |= std::hypot(a.x - mx, a.y + 1 - my) <= a.radius + 2;
    if (covered) continue;
    const std::vector<uint8_t> rgb = palette_rgb(b.kind == "DOUBLE  "   ? 4
                                                 : b.kind == "TRIPLE  " ? 1
                                                 : b.kind == "AROMATIC" ? 6
                                                 : b.kind == "AMIDE   " ? 11
                                                                        : 7);
    bool found = false;
    // Halving the coordinates drops fractions and a drawn line may pass a pixel beside the exact
    // midpoint, so one matching neighbour is enough.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) found |= same_colour(view.at(mx + dx, my + dy), rgb.data());
    EXPECT_TRUE(found) << "bond " << b.a << "-" << b.b << " at " << mx << "," << my;
    ++checked;
  }
  // Without this the test would pass even if every midpoint were covered and no bond colour had
  // been compared.
  EXPECT_GE(checked, 3);

  // Escape returns to the menu with its screens drawn again.
  const std::vector<std::string> menu = testsupport::shot_text(r, "menu");
  ASSERT_EQ(menu.size(), 25u);
  std::string all;
  for (const std::string& l : menu) all += l + "\n";
  EXPECT_NE(all.find("CAFFEINE.MOL"), std::string::npos) << all;
  EXPECT_NE(all.find("Options:"), std::string::npos) << all;
  EXPECT_NE(r.out.find("Kaloskop terminated."), std::string::npos);
}

// Reads the named PNG shots of a run into their images.
::testing::AssertionResult load_shots(const RunResult& r,
                                      std::initializer_list<std::pair<const char*, Image*>> shots) {
  // Stops at the first shot that cannot be read; images after it in the list stay empty.
  for (const auto& [name, image] : shots)
    if (!testsupport::shot_png(r, name, *image))
      return ::testing::AssertionFailure() << "no shot " << name;
  return ::testing::AssertionSuccess();
}

bool same_image(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Each step is judged by comparing shots: two that differ show movement, two that are equal show a
// still picture. The first ctrl-q falls in the view and must change nothing; the last comes after
// Escape, in the menu, and ends the program.
TEST(View, KeysTurnOnceOrKeepTurningAndCtrlQDoesNothing) {
  const std::vector<std::string> mols = home_files(".MOL");
  RunOptions o;
  o.script = std::string(start) + "key f\nwait 100\n" + open_entry(mols, "CAFFEINE.MOL") +
             "shot still\n"
             "key 7\nwait 200\nshot turning1\nwait 200\nshot turning2\n"
             "key +\nwait 100\nkey f\nwait 100\nkey m\nwait 100\nshot turning3\n"
             "key 5\nwait 100\nshot stopped1\nwait 300\nshot stopped2\n"
             "key ctrl-q\nwait 300\nshot after_ctrl_q\n"
             "key right\nwait 100\nshot cursor\n"
             "key esc\nwait 300\nkey ctrl-q\nwait 500\n";
  const RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0) << r.err;
  Image still, t1, t2, t3, s1, s2, q, cursor;
  ASSERT_TRUE(load_shots(r, {{"still", &still},
                             {"turning1", &t1},
                             {"turning2", &t2},
                             {"turning3", &t3},
                             {"stopped1", &s1},
                             {"stopped2", &s2},
                             {"after_ctrl_q", &q},
                             {"cursor", &cursor}}));
  EXPECT_FALSE(same_image(still, t1));
  EXPECT_FALSE(same_image(t1, t2)) << "7 keeps turning";
  EXPECT_FALSE(same_image(t2, t3)) << "and goes on through +, f and m";
  EXPECT_TRUE(same_image(s1, s2)) << "5 stops it";
  EXPECT_EQ(q.width, 640) << "ctrl-Q leaves the view on the screen";
  // Compared with the last shot before ctrl-q, so neither a turn nor a redraw with other contents
  // goes unnoticed.
  EXPECT_TRUE(same_image(s2, q));
  EXPECT_FALSE(same_image(q, cursor)) << "a cursor key turns once";
}

// The left button stays down over two moves, so the vertical one is seen as zoom and the
// horizontal one as roll, while the first move without a button turns. Each shot is compared with
// the one just before it, which ties a change to a single action.
TEST(View, MouseTurnsZoomsAndTheRightButtonLeaves) {
  const std::vector<std::string> mols = home_files(".MOL");
  RunOptions o;
  o.script = std::string(start) + "key f\nwait 100\n" + open_entry(mols, "CAFFEINE.MOL") +
             "shot still\n"
             "mouse move 20 0\nwait 100\nshot turned\n"
             "mouse press left\nwait 50\nmouse move 0 4\nwait 100\nshot zoomed\n"
             "mouse move 15 0\nwait 100\nshot rolled\nmouse release left\nwait 100\n"
             "mouse press right\nwait 100\nmouse release right\nwait 400\nshot menu\n"
             "key ctrl-q\nwait 500\n";
  const RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0) << r.err;
  Image still, turned, zoomed, rolled, menu;
  ASSERT_TRUE(load_shots(
      r, {{"still", &still}, {"turned", &turned}, {"zoomed", &zoomed}, {"rolled", &rolled}}));
  EXPECT_FALSE(same_image(still, turned));
  EXPECT_FALSE(same_image(turned, zoomed));
  EXPECT_FALSE(same_image(zoomed, rolled));
  ASSERT_TRUE(testsupport::shot_png(r, "menu", menu));
  EXPECT_EQ(menu.width, 640);
  // The height tells the screens apart, as both are 640 wide: 25 text rows of 16 lines make 400,
  // while the view has 480.
  EXPECT_EQ(menu.height, 400) << "back in the text menu";
}

}  // namespace
