// The line editor and the cursor shapes on a booted PC, in the window the
// path editor uses: columns 1 to 79 of row 24, field at column 22.
#include "textui/eingabe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"
#include "tests/support/keys.h"

namespace {

using namespace testsupport::keys;
using pc::testing::screen_text;

// field_row is a screen row. The window is that one row, so the editor and gotoxy take row 1 for
// it, while columns count the same both ways.
constexpr int field_x = 22, field_row = 24;

// The editor's modes are global, so SetUp resets them; a test may change insertm or number_only
// without touching the next one.
class Editor : public ::testing::Test {
 protected:
  pc::testing::Booted pc;

  void SetUp() override {
    textui::init_eingabe();
    pc::console::window(1, field_row, 79, field_row);
  }

  // The keys must be queued first, as the editor reads them while it runs. The last one has to end
  // editing, or the host ends the program instead.
  std::string edit(std::string_view s, uint8_t len, const std::vector<Key>& keys) {
    queue(pc.host, keys);
    return textui::edit(field_x, 1, s, len);
  }

  // Runs the editor until its keys are used up: the test host then ends the
  // program from the blocked key read, and the editor's state can be seen.
  void edit_until_blocked(std::string_view s, uint8_t len, const std::vector<Key>& keys) {
    // No key here may end editing: the editor would then return and the expected pc::Exit never
    // come.
    queue(pc.host, keys);
    EXPECT_THROW(textui::edit(field_x, 1, s, len), pc::Exit);
  }

  std::string field(int width) { return screen_text(field_row, field_x, field_x + width - 1); }
};

// exitcode tells which key ended editing: its character code, as 13 for Enter, or the scan code of
// an extended key, as 72 for Up. A field of len cells takes len - 1 typed characters.
struct EditCase {
  const char* name;
  const char* given;
  uint8_t len;
  std::vector<Key> keys;  // the last one ends editing
  const char* result;
  uint8_t exitcode;
  int beeps = 0;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKeys : public Editor, public ::testing::WithParamInterface<EditCase> {};

// An empty queue shows that the editor read each key up to the ending one. c.result must not be
// longer than c.len, since the count of blanks is unsigned and would wrap.
TEST_P(EditKeys, Result) {
  const EditCase& c = GetParam();
  EXPECT_EQ(edit(c.given, c.len, c.keys), c.result);
  EXPECT_EQ(textui::exitcode, c.exitcode);
  EXPECT_EQ(pc.host.beeps, c.beeps);
  EXPECT_EQ(pc.host.queued(), 0u);
  // The field shows the text, blanks after it.
  const std::string want =
      std::string(c.result) + std::string(c.len - std::string(c.result).size(), ' ');
  EXPECT_EQ(field(c.len), want);
}

// The cursor starts on the first character, so typed text goes in front. Ctrl-Q takes the next key
// with it: in ctrl_q_swallows_enter the first Enter is lost, and only x and the second Enter
// count. A full field refuses inserting and appending with a beep, but overwriting inside it keeps
// the length and is allowed. The names become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeys,
    ::testing::Values(
        EditCase{"enter_unchanged", "abc", 10, {enter}, "abc", 13},
        EditCase{"typing_inserts_at_start", "abc", 10, text("xy") + std::vector<Key>{enter},
                 "xyabc", 13},
        EditCase{"end_then_type_appends", "abc", 10, {end, Key{'x'}, enter}, "abcx", 13},
        EditCase{"home_then_type", "abc", 10, {end, Key{'x'}, home, Key{'y'}, enter}, "yabcx", 13},
        EditCase{
            "right_at_end_does_nothing", "ab", 10, {end, right, right, Key{'x'}, enter}, "abx", 13},
        EditCase{"left_at_start_does_nothing", "ab", 10, {left, Key{'x'}, enter}, "xab", 13},
        EditCase{"left_then_insert", "abc", 10, {end, left, Key{'x'}, enter}, "abxc", 13},
        EditCase{"backspace_at_start", "abc", 10, {bksp, enter}, "abc", 13},
        EditCase{"backspace", "abc", 10, {end, bksp, enter}, "ab", 13},
        EditCase{"backspace_middle", "abc", 10, {right, right, bksp, enter}, "ac", 13},
        EditCase{"delete_under_cursor", "abc", 10, {right, del, enter}, "ac", 13},
        EditCase{"delete_at_end", "abc", 10, {end, del, enter}, "abc", 13},
        EditCase{
            "ctrl_q_ctrl_y_cuts", "abcdef", 10, {right, right, ctrl_q, ctrl_y, enter}, "ab", 13},
        EditCase{"ctrl_q_other_key", "abc", 10, {ctrl_q, Key{'k'}, enter}, "abc", 13},
        EditCase{"ctrl_q_swallows_enter", "abc", 10, {ctrl_q, enter, Key{'x'}, enter}, "xabc", 13},
        EditCase{"ctrl_q_extended_key_taken_whole", "abc", 10, {ctrl_q, up, enter}, "abc", 13},
        EditCase{"escape_returns_edited", "abc", 10, {Key{'x'}, esc}, "xabc", 27},
        EditCase{"tab_ends", "abc", 10, {del, tab}, "bc", 9},
        EditCase{"up_ends", "abc", 10, {up}, "abc", 72},
        EditCase{"down_ends", "abc", 10, {down}, "abc", 80},
        EditCase{"pgup_ends", "abc", 10, {pgup}, "abc", 73},
        EditCase{"pgdn_ends", "abc", 10, {pgdn}, "abc", 81},
        EditCase{"alt_x_ends", "abc", 10, {alt_x}, "abc", 45},
        EditCase{"other_scan_codes_ignored", "abc", 10, {f1, Key{0, 90}, enter}, "abc", 13},
        EditCase{
            "control_characters_ignored", "abc", 10, {Key{1}, Key{7}, Key{255}, enter}, "abc", 13},
        EditCase{"high_characters_typed", "", 10, {Key{128}, Key{254}, enter}, "\x80\xfe", 13},
        EditCase{"insert_full_field_beeps", "abcd", 5, {Key{'x'}, Key{'y'}, enter}, "abcd", 13, 2},
        EditCase{"overwrite_replaces", "abc", 10, {ins, Key{'x'}, Key{'y'}, enter}, "xyc", 13},
        EditCase{"overwrite_appends", "ab", 10, {ins, end, Key{'x'}, enter}, "abx", 13},
        EditCase{
            "overwrite_full_field_beeps", "abcd", 5, {ins, end, Key{'x'}, enter}, "abcd", 13, 1},
        EditCase{
            "overwrite_inside_full_field", "abcd", 5, {ins, right, Key{'x'}, enter}, "axcd", 13},
        EditCase{"insert_toggles_back", "abc", 10, {ins, ins, Key{'x'}, enter}, "xabc", 13}),
    [](const auto& info) { return std::string(info.param.name); });

// Of 60 characters 56 fit and 4 beep; the last cell stays free for the cursor behind the text.
TEST_F(Editor, FieldOf57HoldsAt56Characters) {
  const std::string typed(60, 'p');
  EXPECT_EQ(edit("", 57, text(typed) + std::vector<Key>{enter}), std::string(56, 'p'));
  EXPECT_EQ(pc.host.beeps, 4);
  EXPECT_EQ(field(57), std::string(56, 'p') + " ");
}

// The eight given characters exceed the four that can be typed into a field of 5, so x is refused,
// yet nothing is cut.
TEST_F(Editor, LongerTextReturnedUnshortened) {
  EXPECT_EQ(edit("abcdefgh", 5, {end, Key{'x'}, enter}), "abcdefgh");
  EXPECT_EQ(pc.host.beeps, 1);
}

// The marks cover columns 22 to 41; the field is 22 to 33, so eight marks must remain.
TEST_F(Editor, FieldBlankedBehindShorterText) {
  pc::console::gotoxy(field_x, 1);
  pc::console::write(std::string(20, '#'));
  EXPECT_EQ(edit("ab", 12, {enter}), "ab");
  EXPECT_EQ(field(12), "ab          ");
  EXPECT_EQ(screen_text(field_row, field_x + 12, field_x + 19), "########")
      << "nothing written past the field";
}

TEST_F(Editor, RemovalsClearTheirTail) {
  EXPECT_EQ(edit("abcdef", 10, {right, right, ctrl_q, ctrl_y, Key{'Z'}, enter}), "abZ");
  EXPECT_EQ(field(10), "abZ       ");
}

// The comma comes back as a point; the letter and the minus beep and are dropped. A second point
// passes, so the filter does not check that the text is a number.
TEST_F(Editor, NumberOnlyTakesDigitsCommaAndPoint) {
  textui::number_only = true;
  EXPECT_EQ(edit("", 10, text("1,5a-2.") + std::vector<Key>{enter}), "1.52.");
  EXPECT_EQ(pc.host.beeps, 2);
}

// Ins in the first call turns inserting off, so in the second x replaces a.
TEST_F(Editor, InsertModeKeptBetweenCalls) {
  EXPECT_EQ(edit("abc", 10, {ins, enter}), "abc");
  EXPECT_FALSE(textui::insertm);
  EXPECT_EQ(edit("abc", 10, {Key{'x'}, enter}), "xbc");
  textui::init_eingabe();
  EXPECT_TRUE(textui::insertm);
  EXPECT_FALSE(textui::number_only);
}

// Seen only while the editor waits: the next ending key would set exitcode anew. 124 is the status
// the host ends the program with when the keys run out.
TEST_F(Editor, CtrlQThenOtherKeyLeavesExitcode255) {
  edit_until_blocked("abc", 10, {ctrl_q, Key{'k'}});
  EXPECT_EQ(textui::exitcode, 255);
  EXPECT_EQ(field(10), "abc       ");
  EXPECT_EQ(pc.host.finished_status, 124);
}

// End puts the cursor at offset 6, behind f; two steps left make it 4. The cursor is reported in
// screen coordinates, hence row 24 rather than 1.
TEST_F(Editor, CursorFollowsEditingPosition) {
  edit_until_blocked("abcdef", 10, {end, left, left});
  EXPECT_EQ(pc::console::cursor().x, field_x + 4);
  EXPECT_EQ(pc::console::cursor().y, field_row);
}

// A text longer than its field: the field shows the part around the
// cursor, the row never scrolls, and the text may grow to `longest`.
class WideEditor : public Editor {
 protected:
  static constexpr uint8_t len = 57;
  static constexpr size_t longest = 255;
  const std::string prompt = "path to *.dat files: ";
  std::string path;  // 200 characters, no two neighbours alike

  void SetUp() override {
    Editor::SetUp();
    // Steps of 7 through 26 letters (A, H, O, V, C ...) repeat only after 26 characters, so a
    // field shown a few columns off cannot match.
    for (int i = 0; i < 200; ++i) path += char('A' + (i * 7) % 26);
    pc::console::gotoxy(1, 1);
    pc::console::write(prompt);
  }
  void edit_until_blocked(const std::vector<Key>& keys) {
    queue(pc.host, keys);
    EXPECT_THROW(textui::edit(field_x, 1, path, len, longest), pc::Exit);
  }
  int cursor_column() const { return pc::console::cursor().x - field_x; }
  void expect_prompt_kept() {
    EXPECT_EQ(screen_text(field_row, 1, 21), prompt);
    EXPECT_EQ(screen_text(field_row - 1, 1, 80), std::string(80, ' ')) << "the row scrolled";
  }
};

TEST_F(WideEditor, ShowsTheStartFirst) {
  edit_until_blocked({});
  EXPECT_EQ(field(len), path.substr(0, len));
  EXPECT_EQ(cursor_column(), 0);
  expect_prompt_kept();
}

TEST_F(WideEditor, EndShowsTheEndAndHomeTheStart) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string shown;
    int column;
  };
  // End puts the cursor at offset 200 in column 56, so the field starts at 144. From there 60
  // steps left reach 140, before that start, and the field moves to begin there. From the
  // beginning, 60 steps right reach 60, which in column 56 means a start of 4.
  const Case cases[] = {
      {"end", {end}, path.substr(200 - 56) + " ", 56},
      {"end then home", {end, home}, path.substr(0, len), 0},
      {"end, 60 to the left", std::vector<Key>{end} + std::vector<Key>(60, left),
       path.substr(140, len), 0},
      {"right past the field", std::vector<Key>(60, right), path.substr(4, len), 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit_until_blocked(c.keys);
    EXPECT_EQ(field(len), c.shown);
    EXPECT_EQ(cursor_column(), c.column);
    expect_prompt_kept();
  }
}

// Editing begins at offset 140. Backspace removes character 139 and moves the field's start there,
// x goes in at 139, and Del removes the one at 140; want repeats these steps.
TEST_F(WideEditor, EditsInsideTheScrolledPart) {
  queue(pc.host, std::vector<Key>{end} + std::vector<Key>(60, left) +
                     std::vector<Key>{bksp, Key{'x'}, del, enter});
  std::string want = path;
  want.erase(139, 1);
  want.insert(139, "x");
  want.erase(140, 1);
  EXPECT_EQ(textui::edit(field_x, 1, path, len, longest), want);
  EXPECT_EQ(field(len), want.substr(139, len));
  expect_prompt_kept();
}

// 200 characters leave room for 55 of the 60; the other 5 beep. longest is the full count, unlike
// len, which keeps a cell for the cursor.
TEST_F(WideEditor, TextGrowsToTheLongestItMayHold) {
  queue(pc.host, std::vector<Key>{end} + text(std::string(60, 'z')) + std::vector<Key>{enter});
  const std::string got = textui::edit(field_x, 1, path, len, longest);
  EXPECT_EQ(got, path + std::string(55, 'z'));
  EXPECT_EQ(pc.host.beeps, 5);
  EXPECT_EQ(field(len), got.substr(255 - 56) + " ");
  expect_prompt_kept();
}

struct Shape {
  uint8_t start, end;
  bool visible;
};
constexpr Shape hidden{0x10, 0x00, false}, block{0x01, 0x10, true}, low{0x10, 0x0E, true};

void expect_shape(const Shape& s, const char* what) {
  const pc::console::CursorState c = pc::console::cursor();
  EXPECT_EQ(c.start, s.start) << what;
  EXPECT_EQ(c.end, s.end) << what;
  EXPECT_EQ(c.visible(), s.visible) << what;
}

TEST_F(Editor, CursorShapesReachTheScreen) {
  textui::cursor_off();
  expect_shape(hidden, "cursor_off");
  textui::box_cursor();
  expect_shape(block, "box_cursor");
  textui::low_cursor();
  expect_shape(low, "low_cursor");
  textui::cursor_off();
  expect_shape(hidden, "cursor_off again");
}

// Looked at while the editor still waits, because it sets the low cursor when it ends.
TEST_F(Editor, InsertModeKeepsCallersCursor) {
  textui::cursor_off();
  edit_until_blocked("abc", 10, {Key{'x'}});
  expect_shape(hidden, "insert mode leaves the shape");
}

TEST_F(Editor, OverwriteModeShowsBlock) {
  textui::insertm = false;
  textui::cursor_off();
  edit_until_blocked("abc", 10, {Key{'x'}});
  expect_shape(block, "overwrite mode");
}

// Starts in insert mode, so one Ins means overwriting, and the block must show before another key
// comes.
TEST_F(Editor, InsertKeyChangesShape) {
  textui::cursor_off();
  edit_until_blocked("abc", 10, {ins});
  expect_shape(block, "after Ins");
}

// Hiding the cursor before each call makes sure the low shape comes from the editor itself.
TEST_F(Editor, EndsWithLowCursor) {
  for (bool insert : {true, false}) {
    textui::insertm = insert;
    textui::cursor_off();
    edit("abc", 10, {enter});
    expect_shape(low, insert ? "from insert mode" : "from overwrite mode");
  }
}

}  // namespace
