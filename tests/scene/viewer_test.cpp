/*
 * Drives the interactive view from end to end: the tests queue timed key and mouse events on the
 * simulated PC, call scene::user(), then check atom coordinates, zoom distance and step speed.
 * Everything has to be queued beforehand, including the Esc or right button press that ends the
 * view, because user() holds control until then. Scene and option state is global, so cases run in
 * a loop set it again before each run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pc/keys.h"
#include "scene_fixture.h"
#include "textui/mouse.h"

namespace {

using scenetest::AtomSpec;
using scenetest::Model;

constexpr uint8_t esc = pc::keys::escape;
namespace scan = pc::keys::scan;

class Viewer : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    textui::reset_mouse_module();
    ASSERT_TRUE(textui::Init_Mouse());
    state::taste = 13;  // the Enter that opened the view
  }
  // Input at times counted from now: the clock runs on across the cases.
  int64_t from_now(int64_t ms) const { return int64_t(pc.host.clock_us / 1000) + ms; }
  // Plain keys carry a character and scan code 0; extended() does the reverse, with character 0
  // and the key in the scan code.
  void key(uint8_t c, int64_t ms) { pc.host.key(c, 0, from_now(ms)); }
  void extended(uint8_t scan, int64_t ms) { pc.host.key(0, scan, from_now(ms)); }
  void mouse_move(int dx, int dy, int64_t ms) { pc.host.mouse_move(dx, dy, from_now(ms)); }
  void mouse_button(pc::mouse::Button b, bool down, int64_t ms) {
    pc.host.mouse_button(b, down, from_now(ms));
  }
  // The turn of atom 1 about the x axis, in degrees from the +y axis towards +z.
  static double x_angle(const Model& m) {
    // The result lies within -180 to 180 degrees, so comparing two angles as progress only works
    // while the whole turn stays below 180.
    return std::atan2(m.atom(1).zk, m.atom(1).yk) * 180 / M_PI;
  }
  // Runs the view with keys given as (key, time) and Esc at `esc_ms`.
  double spin(const std::vector<std::pair<uint8_t, int64_t>>& keys, int64_t esc_ms) {
    // Atom 1 starts on the +y axis, at angle 0; atom 2 lies on the x axis, which a turn about x
    // leaves in place.
    Model m({{0, 10, 0}, {2, 0, 0}}, {{1, 2}});
    scene::find_partners();
    // Undoes the zoom and speed changes of an earlier run; sin_factor() must follow the speed,
    // since the sine and cosine are derived from it.
    start_display(20);
    state::option.speed = 2;
    scene::sin_factor();
    for (auto [k, at] : keys) key(k, at);
    key(esc, esc_ms);
    scene::user();
    EXPECT_EQ(state::taste, 'Z');
    return x_angle(m);
  }
};

// The first run ends at 290 ms, just before '+' would arrive, and so gives the angle to beat.
// Distance 19 and speed 3 show that both keys also took effect.
TEST_F(Viewer, RotationKeepsRunningThroughOneTimeKeys) {
  const double stopped_early = spin({{'7', 100}}, 290);
  const double through = spin({{'7', 100}, {'+', 300}, {'f', 500}}, 700);
  EXPECT_GT(stopped_early, 10);
  EXPECT_GT(through - stopped_early, 10) << "the rotation went on after + and f";
  EXPECT_EQ(scene::dist, 19);
  EXPECT_EQ(state::option.speed, 3);
}

struct StopCase {
  const char* name;
  uint8_t stop_key;
};

// Two runs differ only in when Esc comes, 450 or 800 ms; equal angles mean nothing turned after
// the stop key at 300 ms.
TEST_F(Viewer, KeysWithoutActionStopARotation) {
  const StopCase cases[] = {
      {"5", '5'},
      {"ctrl-Q", 17},
      {"Enter", 13},
      {"space", ' '},
      {"upper-case M", 'M'},
      {"upper-case F", 'F'},
      {"upper-case S", 'S'},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double soon = spin({{'7', 100}, {c.stop_key, 300}}, 450);
    const double later = spin({{'7', 100}, {c.stop_key, 300}}, 800);
    EXPECT_GT(soon, 10);
    EXPECT_DOUBLE_EQ(later, soon);
    EXPECT_EQ(state::option.speed, 2);
    EXPECT_EQ(scene::dist, 20);
  }
}

TEST_F(Viewer, OtherExtendedKeysLeaveARotationRunning) {
  for (uint8_t scan : {uint8_t(0x3B), uint8_t(45), uint8_t(0x47), uint8_t(0x53)}) {
    SCOPED_TRACE(int(scan));
    double with_key = 0;
    {
      // The inner block frees this model before spin() builds its own, as both fill the same
      // global atom list.
      Model m({{0, 10, 0}}, {});
      start_display(20);
      key('7', 100);
      extended(scan, 300);
      key(esc, 700);
      scene::user();
      with_key = x_angle(m);
      EXPECT_EQ(scene::dist, 20) << "Alt-X's scan code is not the minus key";
    }
    const double before = spin({{'7', 100}}, 300);
    EXPECT_GT(with_key - before, 10);
  }
}

struct TurnCase {
  const char* name;
  uint8_t scan;
  AtomSpec from, to;
};

// At 90 degrees a step, one key press is a quarter turn. Esc comes 300 ms later, so a turn that
// kept running would show in the coordinates.
TEST_F(Viewer, CursorKeysTurnOneStepEach) {
  const TurnCase cases[] = {
      {"left", scan::left, {1, 0, 0}, {0, 0, -1}},
      {"right", scan::right, {1, 0, 0}, {0, 0, 1}},
      {"down", scan::down, {0, 1, 0}, {0, 0, 1}},
      {"up", scan::up, {0, 1, 0}, {0, 0, -1}},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m({c.from}, {});
    start_display(20);
    state::option.speed = 90;
    scene::sin_factor();
    extended(c.scan, 100);
    key(esc, 400);
    scene::user();
    EXPECT_NEAR(m.atom(1).xk, c.to.x, 1e-12);
    EXPECT_NEAR(m.atom(1).yk, c.to.y, 1e-12);
    EXPECT_NEAR(m.atom(1).zk, c.to.z, 1e-12);
  }
}

// Mirroring swaps x and y, so a second pass would put 1 and 2 back.
TEST_F(Viewer, MirrorActsOnce) {
  Model m({{1, 2, 3}}, {});
  key('m', 100);
  key(esc, 400);
  scene::user();
  EXPECT_EQ(m.atom(1).xk, 2);
  EXPECT_EQ(m.atom(1).yk, 1);
  EXPECT_EQ(m.atom(1).zk, 3);
}

// Only one of the four '+' keys counts: the distance goes from 20 to 19, not to 16.
TEST_F(Viewer, TypedAheadKeysAreDropped) {
  Model m({{1, 2, 3}}, {});
  pc.host.type("++++", from_now(100));
  key(esc, 400);
  scene::user();
  EXPECT_EQ(scene::dist, 19);
}

struct LimitCase {
  const char* name;
  uint8_t key;
  uint8_t speed;
  int16_t dist, maxdist;
  uint8_t speed_after;
  int16_t dist_after;
};

// Keys clamp speed to 1..10 and stop zooming at 62 and at maxdist, yet a distance already above 62
// stays as it is.
TEST_F(Viewer, StepAndZoomStayWithinTheirLimits) {
  const LimitCase cases[] = {
      {"f at 10", 'f', 10, 20, 1, 10, 20},   {"f at 9", 'f', 9, 20, 1, 10, 20},
      {"s at 1", 's', 1, 20, 1, 1, 20},      {"s at 2", 's', 2, 20, 1, 1, 20},
      {"- at 62", '-', 2, 62, 1, 2, 62},     {"- at 61", '-', 2, 61, 1, 2, 62},
      {"- above 62", '-', 2, 80, 41, 2, 80}, {"+ at maxdist", '+', 2, 9, 9, 2, 9},
      {"+ above it", '+', 2, 10, 9, 2, 9},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m({{1, 2, 3}}, {});
    start_display(c.dist);
    // Set after start_display(), which resets maxdist to 1.
    scene::maxdist = c.maxdist;
    state::option.speed = c.speed;
    scene::sin_factor();
    key(c.key, 100);
    key(esc, 300);
    scene::user();
    EXPECT_EQ(state::option.speed, c.speed_after);
    EXPECT_EQ(scene::dist, c.dist_after);
    EXPECT_EQ(scene::sin_f, scene::sintab[c.speed_after]);
  }
}

struct MouseCase {
  const char* name;
  bool left;
  int dx, dy;
  AtomSpec from, to;
  int16_t dist_after;
};

// One count turns by one degree, and the expected values fit a remainder modulo 359: 359 leaves 0,
// 449 leaves 90. With the left button held, the vertical count is subtracted from the distance, so
// -10 gives 20 + 10 = 30. A result below maxdist or reaching 62 is dropped whole, not clamped: 12
// would give 8, so 20 stays, while 11 gives exactly 9.
TEST_F(Viewer, MouseTurnsZoomsAndRolls) {
  const MouseCase cases[] = {
      {"down turns about x", false, 0, 90, {0, 1, 0}, {0, 0, 1}, 20},
      {"up turns back", false, 0, -90, {0, 0, 1}, {0, 1, 0}, 20},
      {"right turns about y", false, 90, 0, {1, 0, 0}, {0, 0, -1}, 20},
      {"left turns the other way", false, -90, 0, {1, 0, 0}, {0, 0, 1}, 20},
      {"359 counts turn by nothing", false, 359, 0, {1, 0, 0}, {1, 0, 0}, 20},
      {"449 counts are a quarter turn", false, 449, 0, {1, 0, 0}, {0, 0, -1}, 20},
      {"left button rolls about z", true, 90, 0, {0, 1, 0}, {1, 0, 0}, 20},
      {"left button, up zooms out", true, 0, -10, {1, 2, 0}, {1, 2, 0}, 30},
      {"left button, up to 62 is ignored", true, 0, -42, {1, 2, 0}, {1, 2, 0}, 20},
      {"left button, down zooms in", true, 0, 5, {1, 2, 0}, {1, 2, 0}, 15},
      {"left button, below maxdist is ignored", true, 0, 12, {1, 2, 0}, {1, 2, 0}, 20},
      {"left button, down to maxdist", true, 0, 11, {1, 2, 0}, {1, 2, 0}, 9},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m({c.from}, {});
    start_display(20);
    scene::maxdist = 9;
    state::option.idnum = 2;
    state::option.speed = 2;
    scene::sin_factor();
    // Pressed before the move at 100 ms, so the move already counts as a drag.
    if (c.left) mouse_button(pc::mouse::left, true, 50);
    mouse_move(c.dx, c.dy, 100);
    key(esc, 300);
    scene::user();
    // Releases the button so that the next case does not start with it held.
    if (c.left) mouse_button(pc::mouse::left, false, 0);
    EXPECT_NEAR(m.atom(1).xk, c.to.x, 1e-12);
    EXPECT_NEAR(m.atom(1).yk, c.to.y, 1e-12);
    EXPECT_NEAR(m.atom(1).zk, c.to.z, 1e-12);
    EXPECT_EQ(scene::dist, c.dist_after);
    EXPECT_EQ(state::option.speed, 2);
    EXPECT_EQ(scene::sin_f, scene::sintab[2]) << "keys keep their own step";
  }
}

TEST_F(Viewer, RightButtonLeavesTheView) {
  Model m({{1, 2, 3}}, {});
  // With idnum 1, as SetUp leaves it, the button would go unread and nothing would end the view.
  state::option.idnum = 2;
  mouse_button(pc::mouse::right, true, 200);
  scene::user();  // no Esc queued: only the button can end it
  EXPECT_EQ(state::taste, 'Z');
  EXPECT_TRUE(textui::Button[1]);
}

// Had the move been read, the quarter turn would have brought y from 1 to 0.
TEST_F(Viewer, WithTheKeyboardTheMouseIsNotRead) {
  Model m({{0, 1, 0}}, {});
  state::option.idnum = 1;
  mouse_move(0, 90, 100);
  mouse_button(pc::mouse::right, true, 150);
  key(esc, 400);
  scene::user();
  EXPECT_NEAR(m.atom(1).yk, 1, 1e-12);
  EXPECT_FALSE(textui::Button[1]);
}

}  // namespace
