// The colour table, the retrace timing on the virtual clock, the window's
// bounds, and the scan-out of text and 256-colour screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/font.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

using pc::Adapter;
using pc::testing::headless;

// The mode fills the whole of AX, so it must stay below 0x100 to leave AH = 0, the set mode
// function.
void set_mode(uint16_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::int10(r);
}

TEST(VgaDac, IndexesAdvanceAfterBlueAndValuesKeepSixBits) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  pc::port_out(0x3C8, 10);
  // The first three fill entry 10 and the next three entry 11, where 0x40 keeps only its low six
  // bits and becomes 0 and 0xFF becomes 0x3F. The 7 is the red of entry 12, which is left
  // unfinished.
  const uint8_t written[] = {1, 2, 3, 0x40, 0xFF, 0x3F, 7};
  for (uint8_t v : written) pc::port_out(0x3C9, v);
  EXPECT_EQ(pc::port_in(0x3C8), 12);  // two whole entries, a third begun
  // Reading 3C7h gives the direction last chosen: 3 after an index written to 3C8h, 0 after one
  // written to 3C7h.
  EXPECT_EQ(pc::port_in(0x3C7), 0x03);
  pc::port_out(0x3C7, 10);
  EXPECT_EQ(pc::port_in(0x3C7), 0x00);
  const uint8_t expected[] = {1, 2, 3, 0x00, 0x3F, 0x3F};
  for (uint8_t v : expected) EXPECT_EQ(pc::port_in(0x3C9), v);
  uint8_t rgb[3];
  pc::vga::dac_entry(11, rgb);
  EXPECT_EQ(rgb[0], 0x00);
  EXPECT_EQ(rgb[1], 0x3F);
  EXPECT_EQ(rgb[2], 0x3F);
  // The index wraps from 255 to 0.
  pc::port_out(0x3C8, 255);
  // The values 20 to 22 go to entry 255 and 23 to 25 to entry 0, hence the red of 23 below.
  for (int i = 0; i < 6; ++i) pc::port_out(0x3C9, uint8_t(20 + i));
  pc::vga::dac_entry(0, rgb);
  EXPECT_EQ(rgb[0], 23);
}

TEST(VgaRetrace, FramesStartAtSeventiethsOfASecond) {
  struct Case {
    // Starts are n * 1000000 / 70 rounded down, always from the frame number: frame 1 is at 14285
    // and frame 2 at 28571, not 28570. Adding up a rounded length would drift, and frame 70 would
    // miss the full second.
    uint64_t frame, start_us;
  } cases[] = {{0, 0}, {1, 14285}, {2, 28571}, {7, 100000}, {70, 1000000}, {71, 1014285}};
  for (const Case& c : cases) {
    EXPECT_EQ(pc::vga::frame_start_us(c.frame), c.start_us);
    EXPECT_EQ(pc::vga::frame_at_us(c.start_us), c.frame);
    // Frame 0 has no microsecond before it, and the unsigned subtraction would wrap.
    if (c.start_us > 0) {
      EXPECT_EQ(pc::vga::frame_at_us(c.start_us - 1), c.frame - 1);
    }
    // The retrace opens the frame: it covers the start itself and ends just before start +
    // retrace_us.
    EXPECT_TRUE(pc::vga::in_retrace(c.start_us));
    EXPECT_TRUE(pc::vga::in_retrace(c.start_us + pc::vga::retrace_us - 1));
    EXPECT_FALSE(pc::vga::in_retrace(c.start_us + pc::vga::retrace_us));
  }
  // A step of 977 us does not divide the frame length, so the samples fall at shifting places
  // inside and outside the retrace.
  for (uint64_t us = 0; us < 3'000'000; us += 977) {
    const uint64_t n = pc::vga::frame_at_us(us);
    ASSERT_LE(pc::vga::frame_start_us(n), us);
    ASSERT_GT(pc::vga::frame_start_us(n + 1), us);
    ASSERT_EQ(pc::vga::next_frame_start_us(us), pc::vga::frame_start_us(n + 1));
    // The change must lie strictly ahead, or a polling loop that jumps to it would never advance.
    // The state flips exactly there and still holds one microsecond earlier.
    const uint64_t change = pc::vga::next_retrace_change_us(us);
    ASSERT_GT(change, us);
    ASSERT_NE(pc::vga::in_retrace(change), pc::vga::in_retrace(us));
    ASSERT_EQ(pc::vga::in_retrace(change - 1), pc::vga::in_retrace(us));
  }
}

TEST(VgaRetrace, AStatusReadWhilePollingWaitsForTheNextChange) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  // The first read answers at once; each later one moves the virtual clock to the next change, so
  // the bit alternates: on at 0, off at 600, on at 14285.
  struct Read {
    uint64_t us_after;
    bool retrace;
  } reads[] = {{0, true},      {600, false},  {14285, true},
               {14885, false}, {28571, true}, {29171, false}};
  for (const Read& r : reads) {
    const uint8_t status = pc::port_in(0x3DA);
    EXPECT_EQ(pc::now_us(), r.us_after);
    EXPECT_EQ((status & 0x08) != 0, r.retrace);
  }
  // The driver's wait (until the bit is clear, then until it is set) ends
  // at the next retrace start, from inside a retrace or outside one.
  struct Wait {
    uint64_t from_us, until_us;
  } waits[] = {{35000, 42857}, {42857, 57142}, {57142 + 300, 71428}, {71428 + 600, 85714}};
  // The four starting points are between retraces, at the first instant of one, inside one, and at
  // the first instant after one.
  for (const Wait& w : waits) {
    // Sets the host's clock directly, so each wait starts from its own time and not from where the
    // last one ended.
    pc.host.clock_us = w.from_us;
    int reads_made = 0;
    while (pc::port_in(0x3DA) & 0x08) ++reads_made;
    while (!(pc::port_in(0x3DA) & 0x08)) ++reads_made;
    EXPECT_EQ(pc::now_us(), w.until_us) << w.from_us;
    // The read that ends each loop is not counted. The low limit shows that waiting moves the
    // clock and does not spin.
    EXPECT_LE(reads_made, 3);
  }
}

TEST(VgaRetrace, TheMonochromeStatusPortFollowsTheCrtc) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  // While the CRTC is at the colour address this port is unclaimed. The read must not count as
  // polling either, or the first real status read below would already jump to 600 us.
  EXPECT_EQ(pc::port_in(0x3BA), 0xFF);
  pc::port_out(0x3C2, 0x62);
  // Clearing bit 0 of 3C2h has moved the status port here, with the same waiting: the first read
  // answers at time 0, the second at the end of the retrace.
  EXPECT_EQ(pc::port_in(0x3BA) & 0x08, 0x08);
  EXPECT_EQ(pc::port_in(0x3BA) & 0x08, 0x00);
  EXPECT_EQ(pc::now_us(), 600u);
  EXPECT_EQ(pc::port_in(0x3DA), 0xFF);
}

TEST(VgaWindow, ABankOutsideMemoryLosesWritesAndReadsFF) {
  pc::testing::Booted pc(headless(Adapter::et4000, 256));
  set_mode(0x13);
  // These two writes are the Tseng key sequence, sent before the segment select is used.
  pc::port_out(0x3BF, 0x03);
  pc::port_out(0x3D8, 0xA0);
  // 256 KB holds banks 0 to 3, so 4 is the first one outside and 15 the last the port can name.
  for (uint8_t bank : {4, 9, 15}) {
    // Multiplying by 17 puts the bank into both halves of the byte, 9 becoming 0x99, so the read
    // and the write bank agree.
    pc::port_out(0x3CD, uint8_t(bank * 17));
    uint8_t* w = pc::vga::video_window();
    EXPECT_EQ(w[0], 0xFF);
    EXPECT_EQ(w[0xFFFF], 0xFF);
    std::memset(w, 0x12, pc::vga::window_size);
    // The window is fetched again before the look, and the 0x12 just written must be gone from it.
    EXPECT_EQ(pc::vga::video_window()[77], 0xFF);
  }
  // The mode set cleared memory, so a byte other than 0 would mean that a lost write had wrapped
  // round into it.
  for (uint32_t i = 0; i < pc::vga::video_memory_size(); ++i)
    ASSERT_EQ(pc::vga::video_memory()[i], 0) << i;
}

// The Tseng segment select, written without a call into the chip: the
// window follows its write bank bits only, the port reads back what was
// written, a VESA window move stays until the bank bits change, and a mode
// set puts the port back to its power-on value.
uint32_t WindowAt() { return uint32_t(pc::vga::video_window() - pc::vga::video_memory()); }

TEST(VgaWindow, TheTsengSegmentPortMovesTheWindowByItsWriteBank) {
  struct Case {
    Adapter adapter;
    uint8_t value;
    uint32_t window_at;
  };
  // The ET4000 takes its write bank from the low four bits, so 0x35 selects bank 5; the ET3000
  // takes only three, so 0x4A selects bank 2 and 0x08 bank 0.
  const Case cases[] = {
      {Adapter::et4000, 0x00, 0x00000}, {Adapter::et4000, 0x35, 0x50000},
      {Adapter::et4000, 0xF3, 0x30000}, {Adapter::et4000, 0x0F, 0xF0000},
      {Adapter::et3000, 0x40, 0x00000}, {Adapter::et3000, 0x4A, 0x20000},
      {Adapter::et3000, 0x7F, 0x70000}, {Adapter::et3000, 0x08, 0x00000},
  };
  for (const Case& c : cases) {
    pc::testing::Booted pc(headless(c.adapter, 1024));
    set_mode(0x13);
    EXPECT_EQ(pc::port_in(0x3CD), c.adapter == Adapter::et4000 ? 0x00 : 0x40);
    pc::port_out(0x3CD, c.value);
    EXPECT_EQ(pc::port_in(0x3CD), c.value);
    EXPECT_EQ(WindowAt(), c.window_at) << int(c.value);
    // A VESA window move, then the same bank bits again: the VESA window stays.
    pc::Regs r;
    r.ax = 0x4F05;
    r.bx = 0;
    // Bank 6 is none of the positions in the table, so a window that had gone back to the port's
    // bank would be noticed.
    r.dx = 6;  // 64 KB units
    pc::int10(r);
    ASSERT_EQ(r.ax, 0x004F);
    pc::port_out(0x3CD, uint8_t(c.value ^ 0x80));  // a read bank bit only
    EXPECT_EQ(WindowAt(), 0x60000u);
    // Flipping bit 0 changes the write bank, and the window leaves the VESA position for the
    // port's: 0x35 becomes 0x34, bank 4, which is 0x50000 ^ 0x10000.
    pc::port_out(0x3CD, uint8_t(c.value ^ 0x01));
    EXPECT_EQ(WindowAt(), c.window_at ^ 0x10000);
    set_mode(0x13);
    EXPECT_EQ(pc::port_in(0x3CD), c.adapter == Adapter::et4000 ? 0x00 : 0x40);
    // Mode set clears the VESA move as well as the port, so the window is back at the first byte
    // of memory.
    EXPECT_EQ(pc::vga::video_window(), pc::vga::video_memory());
  }
}

// The inline port write against the chip's register as a plain model
// holds it, over random writes, VESA window moves and mode sets, with
// memory that ends inside the banks the port can select.
TEST(VgaWindow, TheTsengSegmentPortAgreesWithAPlainModel) {
  for (Adapter a : {Adapter::et4000, Adapter::et3000}) {
    SCOPED_TRACE(pc::adapter_name(a));
    pc::testing::Booted pc(headless(a, 512));
    set_mode(0x13);
    // The write bank bits: four on the ET4000, three on the ET3000. With 512 KB fitted, the ET4000
    // can select banks 8 to 15 past the end.
    const uint8_t bits = a == Adapter::et4000 ? 0x0F : 0x07;
    const uint8_t reset = a == Adapter::et4000 ? 0x00 : 0x40;
    const uint32_t size = pc::vga::video_memory_size();
    uint8_t value = reset;
    // `bank` is what the port last selected and `window` is where the window stands. They differ
    // after a VESA move, and that difference is what the model exists to follow.
    uint32_t bank = 0, window = 0;  // byte offsets
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 rng(77);
    for (int step = 0; step < 4000; ++step) {
      const uint32_t x = rng();
      if (x % 16 == 0) {
        pc::Regs r;
        r.ax = 0x4F05, r.bx = 0, r.dx = uint16_t(x >> 8 & 15);
        pc::int10(r);
        ASSERT_EQ(r.ax, 0x004F);
        // Positions 8 to 15 lie past 512 KB and are all held as `size`, which the check below
        // reads as outside memory.
        window = std::min(uint32_t(r.dx) << 16, size);
      } else if (x % 97 == 1) {
        set_mode(0x13);
        value = reset, bank = 0, window = 0;
      } else {
        const uint8_t v = uint8_t(x >> 8);
        pc::port_out(0x3CD, v);
        value = v;
        // A write with unchanged bank bits leaves `window` alone, so an earlier VESA move survives
        // it; only a new bank brings the two together again.
        if (uint32_t(v & bits) << 16 != bank) window = bank = uint32_t(v & bits) << 16;
      }
      ASSERT_EQ(pc::port_in(0x3CD), value) << step;
      // Outside memory there is no offset to compare, so both ends of the window are checked for
      // the 0xFF of an empty bank.
      if (window < size) {
        ASSERT_EQ(WindowAt(), window) << step;
      } else {
        ASSERT_EQ(pc::vga::video_window()[0], 0xFF) << step;
        ASSERT_EQ(pc::vga::video_window()[0xFFFF], 0xFF) << step;
      }
    }
  }
}

TEST(VgaWindow, AWindowAcrossTheEndOfMemoryStopsThere) {
  pc::testing::Booted pc(headless(Adapter::vesa, 256, 4));
  pc::Regs r;
  r.ax = 0x4F05, r.bx = 0, r.dx = 63;  // 252 KB: the last 4 KB are memory
  pc::int10(r);
  uint8_t* w = pc::vga::video_window();
  // 252 KB + 4095 is the last byte of the 256 KB.
  w[4095] = 0x21;
  EXPECT_EQ(pc::vga::video_memory()[256 * 1024 - 1], 0x21);
  // These 60 KB of writes have no memory behind them: they must neither read back nor wrap round
  // to the start of memory.
  std::memset(w + 4096, 0x34, pc::vga::window_size - 4096);
  EXPECT_EQ(pc::vga::video_window()[4096], 0xFF);
  EXPECT_EQ(pc::vga::video_window()[0xFFFF], 0xFF);
  EXPECT_EQ(pc::vga::video_memory()[0], 0x00);
}

TEST(VgaScanout, ColourTableValuesWidenToEightBits) {
  struct Case {
    // The pairs agree with v6 << 2 | v6 >> 4: 42 gives 168 + 2 = 170, and 63 reaches the full 255,
    // which a plain shift would leave at 252.
    uint8_t v6, v8;
  } cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  pc::testing::Booted pc(headless(Adapter::et4000));
  set_mode(0x13);
  uint8_t* w = pc::vga::video_window();
  for (size_t i = 0; i < std::size(cases); ++i) {
    pc::port_out(0x3C8, uint8_t(100 + i));
    pc::port_out(0x3C9, cases[i].v6);
    // Green stays 0 between two equal values, so a channel out of order would show.
    pc::port_out(0x3C9, 0);
    pc::port_out(0x3C9, cases[i].v6);
    // Uses row 1 so that the row length counts too: pixel i is at byte 320 + i of memory.
    w[320 + i] = uint8_t(100 + i);  // row 1
  }
  pc::Frame frame;
  pc::vga::scanout(frame);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint8_t* px = &frame.rgb[(320 + i) * 3];
    EXPECT_EQ(px[0], cases[i].v8) << int(cases[i].v6);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], cases[i].v8);
  }
}

TEST(VgaScanout, TheScreenWrapsAtTheEndOfMemory) {
  pc::testing::Booted pc(headless(Adapter::vesa, 512));
  pc::Regs r;
  r.ax = 0x4F02, r.bx = 0x100;  // 640x400, 250 KB a page
  pc::int10(r);
  // Position 7 is the last 64 KB of the 512, so the window's final byte is the final byte of
  // memory. AX is loaded anew before each call because the status replaces it.
  r.ax = 0x4F05, r.bx = 0, r.dx = 7;
  pc::int10(r);
  pc::vga::video_window()[0xFFFF] = 15;
  r.ax = 0x4F05, r.bx = 0, r.dx = 0;
  pc::int10(r);
  pc::vga::video_window()[0] = 4;
  r.ax = 0x4F07, r.bx = 0, r.cx = 127, r.dx = 819;  // 819 * 640 + 127 = 512 KB - 1
  pc::int10(r);
  pc::Frame frame;
  pc::vga::scanout(frame);
  // The first pixel is white from the last byte of memory, and the second the red stored at byte
  // 0.
  EXPECT_EQ(frame.rgb[0], 255);
  EXPECT_EQ(frame.rgb[3], 170);  // the first byte of memory follows
  EXPECT_EQ(frame.rgb[4], 0);
}

TEST(VgaScanout, TextDrawsGlyphsInTheirColoursAndTheCursor) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  pc::console::textcolor(15);
  pc::console::textbackground(1);
  pc::console::write("A");
  // Moves the cursor away from the 'A', so its lines cannot cover the glyph being compared.
  pc::console::gotoxy(5, 3);
  int lit = 0;
  for (int line = 0; line < 16; ++line)
    for (int px = 0; px < 8; ++px) lit += (pc::vga::font8x16[uint8_t('A')][line] >> (7 - px)) & 1;
  ASSERT_GT(lit, 10);  // the font has a real 'A'

  for (bool blink_on : {true, false}) {
    pc::Frame frame;
    pc::vga::scanout(frame, blink_on);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    for (int line = 0; line < 16; ++line) {
      for (int px = 0; px < 8; ++px) {
        const uint8_t* p = &frame.rgb[(size_t(line) * 640 + px) * 3];
        const bool on = (pc::vga::font8x16[uint8_t('A')][line] >> (7 - px)) & 1;
        // White on blue differs in red and blue: a lit pixel is 255 in both, the background 0 in
        // red and 170 in blue.
        EXPECT_EQ(p[0], on ? 255 : 0);
        EXPECT_EQ(p[2], on ? 255 : 170);
      }
    }
    // The cursor: the low lines of cell (5, 3) in its foreground, light grey.
    const auto cur = pc::console::cursor();
    ASSERT_EQ(cur.x, 5);
    ASSERT_EQ(cur.y, 3);
    for (int line = 0; line < 16; ++line) {
      const uint8_t* p = &frame.rgb[(size_t(2 * 16 + line) * 640 + 4 * 8 + 3) * 3];
      const bool drawn = blink_on && line >= cur.first_line() && line <= cur.last_line();
      EXPECT_EQ(p[0], drawn ? 170 : 0) << line;
    }
  }
  // A hidden cursor draws nothing.
  pc::console::set_cursor_shape(0x10, 0x00);
  pc::Frame frame;
  pc::vga::scanout(frame, true);
  EXPECT_EQ(frame.rgb[(size_t(2 * 16 + 15) * 640 + 4 * 8) * 3], 0);
}

TEST(VgaScanout, TheFrameKeepsItsBufferWhileTheSizeStays) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  pc::Frame frame;
  pc::vga::scanout(frame);
  const uint8_t* buffer = frame.rgb.data();
  pc::vga::scanout(frame);
  // An unchanged data pointer shows that a second picture of the same size reuses the memory; a
  // caller may rely on it only until the mode changes the size.
  EXPECT_EQ(frame.rgb.data(), buffer);
  set_mode(0x2E);
  pc::vga::scanout(frame);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  EXPECT_EQ(frame.rgb.size(), 640u * 480 * 3);
}

// Whatever a program writes to the ports and the BIOS, nothing lands
// outside video memory (the sanitizers watch this), every picture has the
// size it says, and the adapter keeps answering: a mode set afterwards gives
// a working 320x200 screen again.
TEST(VgaRobustness, RandomPortsAndBiosCallsStayInBounds) {
  for (Adapter a : {Adapter::et4000, Adapter::et3000, Adapter::cirrus, Adapter::trident9000,
                    Adapter::oak037c, Adapter::s3, Adapter::wd90c31, Adapter::vesa, Adapter::vga}) {
    SCOPED_TRACE(pc::adapter_name(a));
    // Little memory and 1 KB steps make positions near and past the end of memory frequent.
    pc::testing::Booted pc(headless(a, 256, 1));
    // Reseeded for each adapter, so all of them get the same sequence and a failure can be
    // repeated with one alone.
    std::mt19937 rng(1234);
    pc::Frame frame;
    uint8_t buffer[256];
    for (int step = 0; step < 20000; ++step) {
      const uint32_t x = rng();
      const uint16_t port = uint16_t(0x3B0 + x % 0x30);
      // The status ports are left out because reading them moves the clock. The skip also drops
      // the BIOS call of a step that happens to fall on one.
      if (port == 0x3BA || port == 0x3DA) continue;
      // Bit 20 chooses between writing and reading, and bits 8 to 15 are the value written.
      if (x & 0x100000) {
        pc::port_out(port, uint8_t(x >> 8));
      } else {
        (void)pc::port_in(port);
      }
      if (step % 500 == 0) {
        pc::Regs r;
        r.ax = uint16_t(rng()), r.bx = uint16_t(rng()), r.cx = uint16_t(rng()),
        r.dx = uint16_t(rng());
        // A random AX would seldom hit a VESA function, so half of these calls are forced into
        // 4F00h to 4F07h.
        if (step % 1000 == 0) r.ax = uint16_t(0x4F00 | (r.ax & 0x07));
        r.es_di = buffer;
        pc::int10(r);
        pc::far_call(0xC0000150, r);
        uint8_t* w = pc::vga::video_window();
        // Fills the full 64 KB wherever the random writes left the window, the case most likely to
        // run past memory.
        std::memset(w, int(x & 0xFF), pc::vga::window_size);
        pc::vga::scanout(frame, true);
        ASSERT_TRUE(frame.width > 0 && frame.width <= 1024 && frame.height > 0 &&
                    frame.height <= 768)
            << frame.width << "x" << frame.height;
        ASSERT_EQ(frame.rgb.size(), size_t(frame.width) * frame.height * 3);
      }
    }
    set_mode(0x13);
    pc::port_out(0x3C8, 100);
    // Entry 100 becomes (42, 0, 21), which widens to the 170, 0 and 85 expected below.
    for (uint8_t v : {42, 0, 21}) pc::port_out(0x3C9, v);
    // Byte 321 is row 1, column 1, so it appears there only if the mode set put the bank, the
    // display start and the row length back in order.
    pc::vga::video_window()[321] = 100;
    pc::vga::scanout(frame);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    const uint8_t* px = &frame.rgb[321 * 3];
    EXPECT_EQ(px[0], 170);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 85);
  }
}

}  // namespace
