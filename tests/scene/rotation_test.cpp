#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

}  // namespace
