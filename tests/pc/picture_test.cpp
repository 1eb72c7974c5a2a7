// Pictures of the display: an unchanged screen is recognised without a copy,
// and any change that shows is not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

// The mode number fits in the low byte of ax, which leaves ah at 0, the video BIOS function that
// sets the mode.
void set_mode(uint16_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::int10(r);
}

// Writes the CRT controller's start address, high byte in register 0x0C and low byte in 0x0D, each
// chosen through the index port first. In mode 13h one unit is four bytes, so callers divide a
// byte offset by 4: 320 / 4 = 80 moves the display down one row.
void set_start(uint16_t word_address) {
  pc::port_out(0x3D4, 0x0C);
  pc::port_out(0x3D5, uint8_t(word_address >> 8));
  pc::port_out(0x3D4, 0x0D);
  pc::port_out(0x3D5, uint8_t(word_address));
}

struct Change {
  const char* what;
  uint16_t mode;
  // Runs between the two pictures, on a machine booted afresh for each case and blink phase.
  std::function<void()> make;
  bool shows;
  bool only_when_cursor_shown = false;  // the cursor's own place
};

TEST(Picture, AChangeThatShowsIsSeenAndNoOther) {
  const Change changes[] = {
      {"nothing, text", 0x03, [] {}, false},
      {"a character", 0x03, [] { pc::console::write("x"); }, true},
      {"the cursor moves", 0x03, [] { pc::console::gotoxy(10, 10); }, true, true},
      {"a colour of the table", 0x03,
       [] {
         // One write picks the table entry, and the next three set its red, green and blue; 0x3F
         // is the highest value of the six bits.
         pc::port_out(0x3C8, 1);
         for (int i = 0; i < 3; ++i) pc::port_out(0x3C9, 0x3F);
       },
       true},
      {"the graphics mode", 0x03, [] { set_mode(0x13); }, true},
      {"nothing, graphics", 0x13, [] {}, false},
      {"a pixel on the screen", 0x13, [] { pc::vga::video_window()[320 * 100 + 160] = 9; }, true},
      {"a pixel below the screen", 0x13, [] { pc::vga::video_window()[320 * 200 + 5] = 9; }, false},
      {"the display start", 0x13, [] { set_start(320 / 4); }, true},
  };
  for (const Change& c : changes) {
    for (const bool blink_on : {true, false}) {
      pc::testing::Booted machine;
      set_mode(c.mode);
      pc::console::write("screen");
      // In graphics, a pattern that differs from row to row.
      if (c.mode == 0x13) {
        for (int i = 0; i < 65536; ++i) pc::vga::video_window()[i] = uint8_t(i / 320 + i % 7);
      }
      // In the dark half of the blink the cursor is not drawn, so moving it must not count as a
      // change.
      const bool shows = c.shows && (blink_on || !c.only_when_cursor_shown);
      pc::vga::Picture before;
      pc::vga::take_picture(before, blink_on);
      EXPECT_TRUE(pc::vga::picture_is(before, blink_on)) << c.what;
      c.make();
      // Compares the stored picture with the live screen; the check below compares two stored
      // pictures, and both must give the same answer.
      EXPECT_EQ(pc::vga::picture_is(before, blink_on), !shows) << c.what << " " << blink_on;
      pc::vga::Picture after;
      pc::vga::take_picture(after, blink_on);
      EXPECT_EQ(after == before, !shows) << c.what << " " << blink_on;
      // A picture renders as the scan-out of the same moment.
      pc::Frame rendered, scanned;
      pc::vga::render(after, rendered);
      pc::vga::scanout(scanned, blink_on);
      EXPECT_EQ(rendered.width, scanned.width);
      EXPECT_TRUE(rendered.rgb == scanned.rgb) << c.what;
    }
  }
}

TEST(Picture, TheBlinkPhaseMattersOnlyToWhatBlinks) {
  pc::testing::Booted machine;
  // Bit 5 of the start line turns the cursor off. A visible cursor would blink and make the two
  // phases differ by itself.
  pc::console::set_cursor_shape(0x20, 0x00);  // no cursor
  pc::console::write("steady");
  pc::vga::Picture on, off;
  pc::vga::take_picture(on, true);
  pc::vga::take_picture(off, false);
  EXPECT_TRUE(on == off);
  // Bit 7 of the attribute makes the text blink; 15 is white.
  pc::console::textcolor(15 + 128);  // blinking text
  pc::console::write("blinks");
  pc::vga::take_picture(on, true);
  pc::vga::take_picture(off, false);
  EXPECT_FALSE(on == off);
  EXPECT_FALSE(pc::vga::picture_is(on, false));
}

// Each row's change from the last picture, found brute force.
std::vector<pc::vga::RowChange> row_changes(const pc::vga::Picture& a, const pc::vga::Picture& b) {
  // One entry for each row, starting empty with lo equal to hi. Both pictures must have the same
  // size, as only the size of `a` is used.
  std::vector<pc::vga::RowChange> rows(size_t(a.height));
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const size_t i = size_t(y) * a.width + size_t(x);
      if (a.bytes[i] == b.bytes[i]) continue;
      // The first difference sets `lo`, and each one sets `hi` just past itself. Changes at pixels
      // 7 and 200 therefore give 7 to 201, including the unchanged pixels between them.
      if (rows[size_t(y)].lo == rows[size_t(y)].hi) rows[size_t(y)].lo = x;
      rows[size_t(y)].hi = x + 1;
    }
  }
  return rows;
}

TEST(Picture, TakenWithItsChangesAGraphicsPictureIsTheSameAndSaysWhereItChanged) {
  struct Case {
    const char* what;
    bool wrapped;             // the display starts near the end of memory: rows wrap to its start
    std::vector<int> pixels;  // offsets into the visible screen, changed
  } cases[] = {
      {"nothing", false, {}},
      {"pixels", false, {0, 319, 320 * 50 + 7, 320 * 50 + 200, 320 * 199 + 319}},
      {"a block", false, {}},
      {"across the wrap", true, {0, 320 * 3 + 100, 320 * 3 + 300, 320 * 199 + 319}},
  };
  pc::Settings small_memory;  // 256 KB, all of it within the display start's reach
  small_memory.videomem_kb = 256;
  for (const Case& c : cases) {
    pc::testing::Booted machine(small_memory);
    set_mode(0x13);
    uint8_t* memory = const_cast<uint8_t*>(pc::vga::video_memory());
    const uint32_t size = pc::vga::video_memory_size();
    for (uint32_t i = 0; i < size; ++i) memory[i] = uint8_t(i / 320 + i % 7);
    // The start 3.5 rows before the end of memory: the fourth row wraps.
    const uint32_t start = c.wrapped ? size - 320 * 3 - 160 : 0;
    set_start(uint16_t(start / 4));
    ASSERT_EQ(pc::vga::display_start(), start) << c.what;
    pc::vga::Picture last, now, plain;
    pc::vga::take_picture(last, true);
    // XOR with a nonzero value changes the byte whatever it held, and the modulo takes offsets
    // past the end of memory back to its start.
    for (int p : c.pixels) memory[(start + uint32_t(p)) % size] ^= 0x5A;
    if (std::string(c.what) == "a block")
      for (int y = 60; y < 90; ++y)
        for (int x = 100; x < 140; ++x) memory[size_t(y) * 320 + size_t(x)] ^= 1;
    // Three stale entries show that take_changes replaces both the length and the content of the
    // list.
    std::vector<pc::vga::RowChange> changes(3, pc::vga::RowChange{1, 2});  // overwritten
    ASSERT_TRUE(pc::vga::take_changes(now, last, changes)) << c.what;
    // A picture taken the plain way is the reference for the one taken with its changes.
    pc::vga::take_picture(plain, true);
    EXPECT_TRUE(now == plain) << c.what;
    EXPECT_EQ(changes, row_changes(last, now)) << c.what;
  }
}

TEST(Picture, ChangesAreTakenOnlyFromAGraphicsPictureOfTheScreensSize) {
  pc::testing::Booted machine;
  pc::vga::Picture text, small, now;
  pc::vga::take_picture(text, true);
  std::vector<pc::vga::RowChange> changes;
  EXPECT_FALSE(pc::vga::take_changes(now, text, changes));  // the text screen
  set_mode(0x13);
  EXPECT_FALSE(pc::vga::take_changes(now, text, changes));  // from a text picture
  // Built by hand with the right kind but half the width and height, so only the size can be the
  // reason for refusal.
  small.kind = pc::vga::ScreenKind::graphics;
  small.width = 160;
  small.height = 100;
  small.bytes.resize(160 * 100);
  EXPECT_FALSE(pc::vga::take_changes(now, small, changes));  // of another size
  pc::vga::take_picture(small, true);
  EXPECT_TRUE(pc::vga::take_changes(now, small, changes));
  // One entry for each of the 200 rows, although nothing on the screen has changed.
  EXPECT_EQ(changes.size(), 200u);
}

}  // namespace
