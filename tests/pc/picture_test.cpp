// Pictures of the display: an unchanged screen is recognised without a copy,
// and any change that shows is not.
#include <gtest/gtest.h>

#include <functional>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

void set_mode(uint16_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::int10(r);
}

void set_start(uint16_t word_address) {
  pc::port_out(0x3D4, 0x0C);
  pc::port_out(0x3D5, uint8_t(word_address >> 8));
  pc::port_out(0x3D4, 0x0D);
  pc::port_out(0x3D5, uint8_t(word_address));
}

struct Change {
  const char* what;
  uint16_t mode;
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
      const bool shows = c.shows && (blink_on || !c.only_when_cursor_shown);
      pc::vga::Picture before;
      pc::vga::take_picture(before, blink_on);
      EXPECT_TRUE(pc::vga::picture_is(before, blink_on)) << c.what;
      c.make();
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
  pc::console::set_cursor_shape(0x20, 0x00);  // no cursor
  pc::console::write("steady");
  pc::vga::Picture on, off;
  pc::vga::take_picture(on, true);
  pc::vga::take_picture(off, false);
  EXPECT_TRUE(on == off);
  pc::console::textcolor(15 + 128);  // blinking text
  pc::console::write("blinks");
  pc::vga::take_picture(on, true);
  pc::vga::take_picture(off, false);
  EXPECT_FALSE(on == off);
  EXPECT_FALSE(pc::vga::picture_is(on, false));
}

}  // namespace
