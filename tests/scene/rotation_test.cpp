#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "scene_fixture.h"

namespace {

using scenetest::Model;

struct RotationCase {
  const char* name;
  void (*rotate)(int16_t);
  int16_t dir;
  double from[3], to[3];
};

// Quarter turns: the senses of the three rotations as the keys rely on them.
const RotationCase quarter_turns[] = {
    {"rotx+ turns y towards z", scene::rotx, 1, {5, 1, 0}, {5, 0, 1}},
    {"rotx- turns z towards y", scene::rotx, -1, {5, 0, 1}, {5, 1, 0}},
    {"roty- turns x towards z", scene::roty, -1, {1, 5, 0}, {0, 5, 1}},
    {"roty+ turns z towards x", scene::roty, 1, {0, 5, 1}, {1, 5, 0}},
    {"rotz+ turns y towards x", scene::rotz, 1, {0, 1, 5}, {1, 0, 5}},
    {"rotz+ turns x towards -y", scene::rotz, 1, {1, 0, 5}, {0, -1, 5}},
    {"rotz- turns x towards y", scene::rotz, -1, {1, 0, 5}, {0, 1, 5}},
    {"large directions count by sign only", scene::rotx, 300, {5, 1, 0}, {5, 0, 1}},
    {"negative large directions too", scene::rotx, -300, {5, 0, 1}, {5, 1, 0}},
};

TEST(Rotation, QuarterTurnsFollowTheAxisSenses) {
  scene::make_sintab();
  for (const RotationCase& c : quarter_turns) {
    SCOPED_TRACE(c.name);
    Model m({{c.from[0], c.from[1], c.from[2]}}, {});
    scene::sin_f = scene::sintab[90];
    scene::cos_f = scene::costab[90];
    c.rotate(c.dir);
    EXPECT_NEAR(m.atom(1).xk, c.to[0], 1e-12);
    EXPECT_NEAR(m.atom(1).yk, c.to[1], 1e-12);
    EXPECT_NEAR(m.atom(1).zk, c.to[2], 1e-12);
  }
}

TEST(Rotation, ForwardThenBackReturnsEveryAtom) {
  scene::make_sintab();
  Model m({{1.5, -2.25, 3}, {-4, 0.5, 7}, {0, 0, -1}}, {});
  for (auto rotate : {scene::rotx, scene::roty, scene::rotz})
    for (uint8_t speed : {1, 2, 7, 10, 45, 255}) {
      state::option.speed = speed;
      scene::sin_factor();
      rotate(1);
      rotate(-1);
    }
  EXPECT_NEAR(m.atom(1).xk, 1.5, 1e-12);
  EXPECT_NEAR(m.atom(1).yk, -2.25, 1e-12);
  EXPECT_NEAR(m.atom(2).zk, 7, 1e-12);
  EXPECT_NEAR(m.atom(3).zk, -1, 1e-12);
}

TEST(Rotation, StepZeroLeavesCoordinates) {
  scene::make_sintab();
  state::option.speed = 0;
  scene::sin_factor();
  EXPECT_EQ(scene::sin_f, 0.0);
  EXPECT_EQ(scene::cos_f, 1.0);
  Model m({{1, 2, 3}}, {});
  scene::rotx(1);
  scene::roty(-1);
  scene::rotz(1);
  EXPECT_EQ(m.atom(1).xk, 1);
  EXPECT_EQ(m.atom(1).yk, 2);
  EXPECT_EQ(m.atom(1).zk, 3);
}

TEST(Rotation, EmptyListIsLeftAlone) {
  scene::make_sintab();
  state::option.speed = 90;
  scene::sin_factor();
  Model m({{1, 2, 3}}, {});
  molecule::atomzahl = 0;  // the record stays allocated but is not in the list
  scene::rotx(1);
  scene::roty(-1);
  scene::rotz(1);
  molecule::atomzahl = 1;
  EXPECT_EQ(m.atom(1).xk, 1);
  EXPECT_EQ(m.atom(1).yk, 2);
  EXPECT_EQ(m.atom(1).zk, 3);
}

// The step angle is how far one step turns the model: steps of any speed
// add up to the turn of their sum, within rounding, a full turn in 360
// one-degree steps included, and a speed beyond what the keys reach turns
// by its own number of degrees.
TEST(Rotation, EachStepTurnsByTheStepAngle) {
  scene::make_sintab();
  struct Case {
    uint8_t speed;
    int steps;
  };
  for (const Case c : {Case{1, 90}, Case{2, 45}, Case{10, 9}, Case{45, 2}, Case{1, 360}, Case{7, 1},
                       Case{200, 1}}) {
    SCOPED_TRACE(testing::Message() << int(c.speed) << " degrees x " << c.steps);
    state::option.speed = c.speed;
    scene::sin_factor();
    Model m({{5, 1, 0}}, {});
    for (int k = 0; k < c.steps; ++k) scene::rotx(1);
    const double turned = c.speed * c.steps * M_PI / 180;
    EXPECT_NEAR(m.atom(1).xk, 5, 1e-12);
    EXPECT_NEAR(m.atom(1).yk, std::cos(turned), 1e-12);
    EXPECT_NEAR(m.atom(1).zk, std::sin(turned), 1e-12);
  }
}

// The spin's one pass is rotx and then roty, to the last bit: over random
// atoms, every step speed and both senses of each turn, and the
// coordinates that stop a turn (an infinite one, NaN, zero), both leave
// the same records.
TEST(Rotation, SpinIsRotxThenRotyBitForBit) {
  scene::make_sintab();
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-60, 60);
  std::vector<scenetest::AtomSpec> atoms;
  for (int i = 0; i < 200; ++i) atoms.push_back({u(rng), u(rng), u(rng)});
  atoms.push_back({INFINITY, 1, 2});
  atoms.push_back({0, NAN, -3});
  atoms.push_back({0, 0, 0});
  atoms.push_back({-0.0, 1e300, -1e-300});
  const size_t n = atoms.size();
  atoms.insert(atoms.end(), atoms.begin(), atoms.end());
  Model m(atoms, {});  // the first n records spin, the others step
  const auto list = [&](size_t from) {
    for (size_t i = 0; i < n; ++i) molecule::Patom[i + 1] = m.records[from + i];
    molecule::atomzahl = uint16_t(n);
  };
  const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const int xdir : {1, -1, 300, -7})
    for (const int ydir : {-1, 1, -300, 9})
      for (const uint8_t speed : {1, 2, 5, 10, 33, 90, 200}) {
        SCOPED_TRACE(testing::Message() << xdir << " " << ydir << " at " << int(speed));
        state::option.speed = speed;
        scene::sin_factor();
        list(0);
        scene::rotxy(int16_t(xdir), int16_t(ydir));
        list(n);
        scene::rotx(int16_t(xdir));
        scene::roty(int16_t(ydir));
        for (size_t i = 0; i < n; ++i) {
          const molecule::tatom &a = *m.records[i], &b = *m.records[n + i];
          ASSERT_TRUE(same_bits(a.xk, b.xk) && same_bits(a.yk, b.yk) && same_bits(a.zk, b.zk))
              << "atom " << i + 1;
        }
      }
  molecule::atomzahl = uint16_t(2 * n);  // all records are freed again
}

}  // namespace
