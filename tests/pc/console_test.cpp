/*
 * Drives the text console through its public calls and checks the resulting cells, attributes and
 * cursor. The fixture boots a machine per test, and the tests then share one pattern: set a window
 * or colour, write, and read the screen back. Calls such as gotoxy and wherex count from the
 * window's corner, while cell, cursor and screen_text use absolute screen positions from 1, so
 * many expected values are the window origin plus an offset. Output meant for the host, such as
 * beeps and standard output, is read from the test host.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/console.h"
#include "pc/testing/test_host.h"

namespace {

namespace con = pc::console;
using pc::testing::screen_text;

class Console : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so no window, colour or text carries
  // over from one test to the next.
  pc::testing::Booted machine;
};

TEST_F(Console, ResetScreenIsBlankLightGreyOnBlack) {
  EXPECT_EQ(pc::testing::screen_row(1), std::string(80, ' '));
  EXPECT_EQ(pc::testing::attribute_row(25), std::vector<uint8_t>(80, 0x07));
  EXPECT_EQ(con::textattr(), 0x07);
  EXPECT_EQ(con::cursor().x, 1);
  EXPECT_EQ(con::cursor().y, 1);
}

TEST_F(Console, WindowOpensAtItsTopLeftAndPositionsAreRelative) {
  // 14 columns by 16 rows. Window position (3, 2) is therefore screen column 14+3-1 = 16 and row
  // 5+2-1 = 6, and 15 and 17 are the first column and row outside.
  con::window(14, 5, 27, 20);
  EXPECT_EQ(con::wherex(), 1);
  EXPECT_EQ(con::wherey(), 1);
  EXPECT_EQ(con::cursor().x, 14);
  EXPECT_EQ(con::cursor().y, 5);
  con::gotoxy(3, 2);
  con::write("AB");
  EXPECT_EQ(screen_text(6, 16, 17), "AB");
  EXPECT_EQ(con::wherex(), 5);
  // Positions outside the window are ignored.
  con::gotoxy(15, 1);
  EXPECT_EQ(con::wherex(), 5);
  con::gotoxy(1, 17);
  EXPECT_EQ(con::wherey(), 2);
}

TEST_F(Console, InvalidWindowIsIgnored) {
  con::window(10, 10, 20, 12);
  // In order: left edge below 1, right edge past 80, left beyond right, top below bottom, bottom
  // edge past 25.
  const int bad[][4] = {
      {0, 1, 80, 25}, {1, 1, 81, 25}, {5, 1, 4, 25}, {1, 3, 80, 2}, {1, 1, 80, 26}};
  for (const auto& w : bad) {
    con::window(w[0], w[1], w[2], w[3]);
    con::gotoxy(11, 3);  // fits only the window 10..20 x 10..12
    // 10+11-1 = 20 and 10+3-1 = 12 hold only if the refused call left the old window in place.
    EXPECT_EQ(con::cursor().x, 20);
    EXPECT_EQ(con::cursor().y, 12);
  }
}

TEST_F(Console, WritesWrapAtTheWindowEdge) {
  con::window(10, 3, 14, 6);  // 5 columns, 4 rows
  con::write("abcdefghij");
  EXPECT_EQ(screen_text(3, 10, 14), "abcde");
  EXPECT_EQ(screen_text(4, 10, 14), "fghij");
  EXPECT_EQ(screen_text(3, 15, 15), " ");  // nothing outside the window
  // The tenth character fills the second row and the cursor wraps at once, to column 1 of row 3;
  // with four rows nothing scrolls yet.
  EXPECT_EQ(con::wherex(), 1);
  EXPECT_EQ(con::wherey(), 3);
}

TEST_F(Console, WritingPastTheLastRowScrollsOnlyTheWindow) {
  con::gotoxy(9, 2);
  con::write("X");            // outside the window, must stay
  con::window(10, 2, 13, 3);  // 4 columns, 2 rows
  // The eighth character fills the last row, so the wrap after it scrolls: "1111" is lost, "2222"
  // moves up, and "33" lands on the emptied row.
  con::write("1111222233");
  EXPECT_EQ(screen_text(2, 10, 13), "2222");
  EXPECT_EQ(screen_text(3, 10, 13), "33  ");
  EXPECT_EQ(screen_text(2, 9, 9), "X");
  EXPECT_EQ(con::wherey(), 2);
  EXPECT_EQ(con::wherex(), 3);
}

TEST_F(Console, LineEndsAndBackspace) {
  con::window(5, 5, 20, 7);
  // The carriage return only moves the cursor to column 1; "X" replaces "a" and "bc" stays.
  con::write("abc\rX");
  EXPECT_EQ(screen_text(5, 5, 7), "Xbc");
  con::write("\nY");  // down one row, same column
  EXPECT_EQ(screen_text(6, 6, 6), "Y");
  con::writeln("Z");
  EXPECT_EQ(con::wherex(), 1);
  EXPECT_EQ(con::wherey(), 3);
  // Backspace steps back one cell, so "R" overwrites "q".
  con::write("pq\bR");
  EXPECT_EQ(screen_text(7, 5, 6), "pR");
  con::writeln();  // at the bottom: scrolls
  EXPECT_EQ(con::wherey(), 3);
  EXPECT_EQ(screen_text(6, 5, 6), "pR");
}

TEST_F(Console, BellBeepsAndTakesNoCell) {
  con::write("a\ab\a");
  EXPECT_EQ(machine.host.beeps, 2);
  EXPECT_EQ(screen_text(1, 1, 3), "ab ");
  EXPECT_EQ(con::wherex(), 3);
}

TEST_F(Console, ColoursMakeTheAttribute) {
  struct Step {
    void (*apply)();
    uint8_t attribute;
  };
  // The steps build on one another, starting from 0x07, so their order matters. Low intensity
  // clears bit 3 (0x4E to 0x46) and high intensity sets it again; a colour change keeps the
  // background, and background 9 is cut to 1.
  const Step steps[] = {
      {[] { con::textcolor(14); }, 0x0E},       {[] { con::textbackground(4); }, 0x4E},
      {[] { con::lowvideo(); }, 0x46},          {[] { con::highvideo(); }, 0x4E},
      {[] { con::textbackground(9); }, 0x1E},  // background takes 0-7 only
      {[] { con::textcolor(2); }, 0x12},        {[] { con::textcolor(15); }, 0x1F},
      {[] { con::textcolor(0x80 | 4); }, 0x94},  // the blink bit
  };
  for (const Step& s : steps) {
    s.apply();
    EXPECT_EQ(con::textattr(), s.attribute);
  }
  // Also drops the blink bit that the last step left set, otherwise the attribute below would be
  // 0x9E.
  con::textcolor(14);
  con::textbackground(1);
  con::write("A");
  EXPECT_EQ(con::cell(1, 1).attribute, 0x1E);
  EXPECT_EQ(con::cell(1, 1).character, 'A');
}

TEST_F(Console, ClearsFillWithTheBackground) {
  con::textbackground(2);
  con::window(3, 3, 6, 4);
  con::write("ab");
  con::clrscr();
  // Background 2 over foreground 7 gives 0x27, and only inside the window: column 7 is one past
  // its right edge.
  EXPECT_EQ(con::cell(3, 3).attribute, 0x27);
  EXPECT_EQ(con::cell(6, 4).attribute, 0x27);
  EXPECT_EQ(con::cell(7, 4).attribute, 0x07);
  EXPECT_EQ(con::cell(3, 3).character, ' ');
  con::textbackground(0);
  // Window position (2, 2) is screen cell (4, 4). clreol clears from there to the window's edge at
  // column 6, so column 3 keeps the earlier green.
  con::gotoxy(2, 2);
  con::clreol();
  EXPECT_EQ(con::cell(3, 4).attribute, 0x27);
  EXPECT_EQ(con::cell(4, 4).attribute, 0x07);
  EXPECT_EQ(con::cell(6, 4).attribute, 0x07);
  EXPECT_EQ(con::cell(7, 4).attribute, 0x07);
}

TEST_F(Console, FormattedFields) {
  struct Field {
    void (*write)();
    const char* shown;
  };
  // The width is a minimum: shorter text is padded on the left, longer text is shown whole, as
  // 123456 in a field of 3.
  const Field fields[] = {
      {[] { con::write_real(0.95, 4, 2); }, "0.95"},
      {[] { con::write_real(0.25, 6, 1); }, "   0.2"},  // exact halves go to even
      {[] { con::write_real(0.75, 0, 1); }, "0.8"},
      {[] { con::write_real(2.5, 0, 0); }, "2"},
      {[] { con::write_real(-1.25, 7, 3); }, " -1.250"},
      {[] { con::write_real(123.456, 2, 2); }, "123.46"},
      {[] { con::write_int(42, 5); }, "   42"},
      {[] { con::write_int(-7, 0); }, "-7"},
      {[] { con::write_int(123456, 3); }, "123456"},
      {[] { con::write_bool(true, 8); }, "    TRUE"},
      {[] { con::write_bool(false, 8); }, "   FALSE"},
      {[] { con::write_bool(false, 0); }, "FALSE"},
      {[] { con::write_str("*.mol", 8); }, "   *.mol"},
      {[] { con::write_str("640x480", 3); }, "640x480"},
  };
  for (const Field& f : fields) {
    con::clrscr();
    f.write();
    const std::string shown = f.shown;
    // Reads one cell beyond the expected text, so a stray extra character would show up as
    // something other than a blank.
    EXPECT_EQ(screen_text(1, 1, int(shown.size()) + 1), shown + " ");
  }
}

TEST_F(Console, StandardOutputGoesToScreenAndHost) {
  con::write_std("VGA autodetection: ");
  con::writeln_std("Tseng ET4000");
  con::writeln_std();
  EXPECT_EQ(machine.host.out, "VGA autodetection: Tseng ET4000\n\n");
  EXPECT_EQ(screen_text(1, 1, 31), "VGA autodetection: Tseng ET4000");
  EXPECT_EQ(con::wherey(), 3);
  EXPECT_EQ(con::wherex(), 1);
}

TEST_F(Console, CursorShapes) {
  struct Shape {
    uint8_t start, end;
    bool visible;
    int first, last;
  };
  const Shape shapes[] = {
      {0x10, 0x00, false, 0, 0},                              // off
      {0x10, 0x0E, true, 14, 15},                             // low line
      {0x01, 0x10, true, 1, 15},                              // block
      {0x0E, 0x0F, true, 14, 15},                             // the mode's own
      {0x20, 0x0F, false, 0, 0},                              // bit 5: off
      {0x06, 0x07, true, 6, 7},   {0x11, 0x12, false, 0, 0},  // wholly below the cell
  };
  for (const Shape& s : shapes) {
    con::set_cursor_shape(s.start, s.end);
    const con::CursorState c = con::cursor();
    EXPECT_EQ(c.start, s.start);
    EXPECT_EQ(c.end, s.end);
    EXPECT_EQ(c.visible(), s.visible) << int(s.start) << "/" << int(s.end);
    if (s.visible) {
      EXPECT_EQ(c.first_line(), s.first);
      EXPECT_EQ(c.last_line(), s.last);
    }
  }
}

TEST_F(Console, ResetIsModeThree) {
  con::window(5, 5, 10, 10);
  con::textbackground(4);
  con::write("abc");
  con::set_cursor_shape(0x10, 0x00);
  con::reset();
  EXPECT_EQ(con::textattr(), 0x07);
  EXPECT_EQ(con::cell(5, 5).character, ' ');
  EXPECT_EQ(con::cell(5, 5).attribute, 0x07);
  EXPECT_TRUE(con::cursor().visible());
  // The earlier window had six columns and six rows and would have ignored this position.
  con::gotoxy(80, 25);  // the full window again
  EXPECT_EQ(con::cursor().x, 80);
  EXPECT_EQ(con::cursor().y, 25);
}

TEST_F(Console, CellOutsideTheScreenIsBlank) {
  EXPECT_EQ(con::cell(0, 1).character, ' ');
  EXPECT_EQ(con::cell(81, 1).character, ' ');
  EXPECT_EQ(con::cell(1, 26).character, ' ');
}

TEST_F(Console, FullScreenLastCellScrolls) {
  con::gotoxy(1, 1);
  con::write("top");
  con::gotoxy(80, 25);
  con::write("!");
  // Filling the last cell wraps and scrolls immediately, so the "!" is found one row higher and
  // "top" has left the screen.
  EXPECT_EQ(screen_text(24, 80, 80), "!");
  EXPECT_EQ(screen_text(1, 1, 3), "   ");
}

}  // namespace
