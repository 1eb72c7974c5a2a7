/*
 * Checks how window keys and typed text turn into PC keystrokes, and which key combinations the
 * host keeps for itself. A key goes through keystroke_of, which gives nothing for keys whose
 * meaning comes as text; text goes through text_keystrokes, and text_is_combination tells when the
 * modifiers have already made a keystroke of it. The tests are tables of cases run in a loop, each
 * compared as a short string so that a failure can be read at once.
 */
#include "frontend/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using frontend::Key;
using frontend::Keystroke;
using frontend::Modifiers;
namespace scan = pc::keys::scan;

// Both fields go into one string, so a single comparison covers them: Ctrl+Q reads "17/16", and an
// absent keystroke reads "none", which no real one can equal.
std::string str(const std::optional<Keystroke>& k) {
  if (!k) return "none";
  return std::to_string(k->character) + "/" + std::to_string(k->scan);
}
// The explicit optional selects the overload above; passing k on as it is would call this function
// again without end.
std::string str(Keystroke k) { return str(std::optional<Keystroke>(k)); }

constexpr Modifiers none{};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers numlock{.numlock = true};
// AltGr arrives with alt set as well, so code that looks at alt alone would take it for a plain
// Alt.
constexpr Modifiers altgr{.alt = true, .altgr = true};
constexpr Modifiers ctrl_alt{.ctrl = true, .alt = true};

TEST(KeyMap, KeysWithoutTextGiveTheBiosKeystrokes) {
  struct Case {
    Key key;
    Modifiers mods;
    std::optional<Keystroke> want;
  };
  // Ctrl with a letter gives the letter's place in the alphabet and leaves the scan code alone: q
  // is the 17th letter, so 17 with scan 16, and e the 5th, so 5 with scan 18. Keys without a
  // character have 0 there and are told apart by the scan code.
  const Case cases[] = {
      {Key::enter, none, Keystroke{pc::keys::enter, scan::enter}},
      {Key::kp_enter, numlock, Keystroke{pc::keys::enter, scan::enter}},
      {Key::escape, none, Keystroke{pc::keys::escape, scan::esc}},
      {Key::tab, none, Keystroke{pc::keys::tab, scan::tab}},
      {Key::backspace, none, Keystroke{pc::keys::backspace, scan::backspace}},
      {Key::up, none, Keystroke{0, scan::up}},
      {Key::del, none, Keystroke{0, scan::del}},
      {Key::pgdn, ctrl, Keystroke{0, scan::pgdn}},
      {Key::f1, none, Keystroke{0, scan::f1}},
      {Key::f10, none, Keystroke{0, uint8_t(scan::f1 + 9)}},
      {Key::f11, none, std::nullopt},  // the PC's BIOS of the time knows ten
      {Key::other, none, std::nullopt},
      // The keypad moves without NumLock; with it, its digits are text.
      {Key::kp_8, none, Keystroke{0, scan::up}},
      {Key::kp_7, none, Keystroke{0, scan::home}},
      {Key::kp_3, none, Keystroke{0, scan::pgdn}},
      {Key::kp_0, none, Keystroke{0, scan::ins}},
      {Key::kp_period, none, Keystroke{0, scan::del}},
      {Key::kp_5, none, std::nullopt},
      {Key::kp_8, numlock, std::nullopt},
      {Key::kp_period, numlock, std::nullopt},
      // Letters: Ctrl or Alt alone makes a combination, text otherwise.
      {frontend::letter_key('q'), ctrl, Keystroke{17, 16}},
      {frontend::letter_key('x'), alt, Keystroke{0, scan::alt_x}},
      {frontend::letter_key('a'), none, std::nullopt},
      {frontend::letter_key('q'), ctrl_alt, std::nullopt},
      {frontend::letter_key('q'), altgr, std::nullopt},  // AltGr+q types @ on some layouts
      // AltGr is no Alt: Ctrl with it is Ctrl.
      {frontend::letter_key('e'), Modifiers{.ctrl = true, .alt = true, .altgr = true},
       Keystroke{5, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    EXPECT_EQ(str(frontend::keystroke_of(c.key, c.mods)), str(c.want));
  }
}

// For the modifiers tried here the answer agrees with the letter cases above: where a letter gave
// a keystroke its text is a combination, and where it gave none the text counts. A letter
// therefore arrives once, neither doubled nor lost.
TEST(KeyMap, TextCountsUnlessCtrlOrAltAloneTookIt) {
  EXPECT_FALSE(frontend::text_is_combination(none));
  EXPECT_FALSE(frontend::text_is_combination(numlock));
  EXPECT_TRUE(frontend::text_is_combination(ctrl));
  EXPECT_TRUE(frontend::text_is_combination(alt));
  EXPECT_FALSE(frontend::text_is_combination(ctrl_alt));  // AltGr on some layouts
  EXPECT_FALSE(frontend::text_is_combination(altgr));
}

TEST(KeyMap, TextBecomesKeystrokesOfTheCodePage) {
  struct Case {
    const char* utf8;
    std::string want;  // keystrokes as character/scan, space-separated
  };
  // Shift changes the character and not the scan code: a is 97/30 and A is 65/30. A character of
  // the code page that no US key types still gets through, with scan code 0.
  const Case cases[] = {
      {"a", "97/30"},        {"A+", "65/30 43/13"}, {"7", "55/8"},
      {"\xc3\xa9", "130/0"},  // é is 82h in code page 437, no key of the US layout
      {"\xe2\x82\xac", ""},   // the euro sign is not in it
      {"\t\x01", ""},         // control characters come as keys, not text
      {"\xff", ""},           // malformed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::vector<Keystroke> out;
    frontend::text_keystrokes(c.utf8, out);
    std::string got;
    for (const Keystroke& k : out) {
      if (!got.empty()) got += ' ';
      got += str(k);
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(KeyMap, TheHostsOwnKeysAreKeptFromTheProgram) {
  using frontend::HostKey;
  // An empty does means the key goes to the program. With does set and act false the key is still
  // the host's, but this repeat of it has no effect.
  struct Case {
    Key key;
    Modifiers mods;
    bool repeat;
    std::optional<HostKey> does;
    bool act;
  };
  const Case cases[] = {
      {Key::enter, alt, false, HostKey::fullscreen, true},
      {Key::kp_enter, alt, false, HostKey::fullscreen, true},
      {Key::enter, alt, true, HostKey::fullscreen, false},  // held: toggles once
      {Key::enter, none, false, std::nullopt, false},
      {Key::enter, ctrl_alt, false, std::nullopt, false},
      {Key::f10, ctrl, false, HostKey::release_mouse, true},
      {Key::f10, ctrl, true, HostKey::release_mouse, true},
      {Key::f10, none, false, std::nullopt, false},  // F10 itself is the program's
      {Key::f5, ctrl, false, HostKey::screenshot, true},
      {Key::f5, ctrl, true, HostKey::screenshot, false},  // held: one shot
      {Key::f5, alt, false, std::nullopt, false},
      {Key::f5, none, false, std::nullopt, false},
      {Key::f6, ctrl, false, HostKey::record, true},
      {Key::f6, ctrl, true, HostKey::record, false},  // held: one start or stop
      {Key::f6, none, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    const std::optional<frontend::OwnKey> own = frontend::own_key(c.key, c.mods, c.repeat);
    // Stops on a mismatch, so that past the next line both optionals are known to hold a value and
    // may be dereferenced.
    ASSERT_EQ(own.has_value(), c.does.has_value());
    if (!own) continue;
    EXPECT_EQ(own->does, *c.does);
    EXPECT_EQ(own->act, c.act);
  }
}

}  // namespace
