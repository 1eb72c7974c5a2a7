// The video BIOS: mode sets, cursor shape, and the VESA functions the
// driver uses (4F00h, 4F01h, 4F02h, the window function, 4F07h).
#include <gtest/gtest.h>

#include <cstring>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

using pc::Adapter;
using pc::testing::headless;

// Joins two bytes low byte first, as the BIOS stores its words: the bytes 02 01 give 0x0102. It
// reads b[at + 1] too, so `at` must stop one short of the buffer's end.
uint16_t word(const uint8_t* b, int at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Runs one interrupt 10h and returns the registers as the BIOS left them, so a test can read the
// status in AX and results in CX or DX from the same value. The buffer takes the place of ES:DI;
// leaving it out passes a null pointer.
pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
              uint8_t* buffer = nullptr) {
  pc::Regs r;
  r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.es_di = buffer;
  pc::int10(r);
  return r;
}

// Asks for the information block of mode 101h and packs the far pointer at bytes 12 to 15 as
// segment in the high word and offset in the low word, the form far_call takes. The status is not
// checked: if the BIOS writes nothing, the zeroed block gives address 0.
uint32_t window_function_address() {
  uint8_t info[256] = {};
  call(0x4F01, 0, 0x101, 0, info);
  return uint32_t(word(info, 14)) << 16 | word(info, 12);
}

TEST(VgaBios, ControllerInformationSaysVesa) {
  pc::testing::Booted pc(headless(Adapter::vesa, 768));
  uint8_t buffer[256];
  // A fill of 0xAA rather than zero makes a field the BIOS forgets to write show up as a wrong
  // value.
  std::memset(buffer, 0xAA, sizeof buffer);
  const pc::Regs r = call(0x4F00, 0, 0, 0, buffer);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(std::memcmp(buffer, "VESA", 4), 0);
  // The version word carries the major number in the high byte, so 0x0102 reads as 1.2.
  EXPECT_EQ(word(buffer, 4), 0x0102);
  // 768 KB / 64 KB = 12 blocks, so this figure has to change with the memory given to headless
  // above.
  EXPECT_EQ(word(buffer, 18), 12);  // 64 KB blocks of memory
}

TEST(VgaBios, NoVesaBiosLeavesTheCallsUnanswered) {
  struct Case {
    // A granularity of 0 leaves the VESA BIOS out of an adapter that otherwise has one. The plain
    // VGA has none even when a granularity of 64 is asked for.
    Adapter adapter;
    uint16_t gran;
  } cases[] = {{Adapter::vesa, 0}, {Adapter::et4000, 0}, {Adapter::vga, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(pc::adapter_name(c.adapter));
    pc::testing::Booted pc(headless(c.adapter, 1024, c.gran));
    uint8_t buffer[256] = {};
    // The mode number goes into both BX and CX because 4F02h takes it in BX and 4F01h in CX, so
    // one call shape serves the whole list.
    for (uint16_t ax : {0x4F00, 0x4F01, 0x4F02, 0x4F05, 0x4F07})
      EXPECT_NE(call(ax, 0x101, 0x101, 0, buffer).ax, 0x004F) << ax;
    EXPECT_NE(std::memcmp(buffer, "VESA", 4), 0);
  }
}

TEST(VgaBios, ModeInformationPerModeAndMemory) {
  struct Case {
    uint16_t mode, width, height;
  } modes[] = {{0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}};
  for (uint16_t kb : {256, 512, 768, 1024}) {
    for (uint16_t gran : {4, 16, 64}) {
      pc::testing::Booted pc(headless(Adapter::vesa, kb, gran));
      for (const Case& m : modes) {
        SCOPED_TRACE(std::to_string(kb) + " KB, mode " + std::to_string(m.mode));
        uint8_t info[256];
        std::memset(info, 0xAA, sizeof info);
        ASSERT_EQ(call(0x4F01, 0, m.mode, 0, info).ax, 0x004F);
        // One byte per pixel makes the page width * height bytes, and a page that fills memory
        // exactly still fits: 1024 * 768 = 786432 = 768 * 1024. 640x480 needs 307200 bytes, more
        // than the 262144 of a 256 KB board.
        const bool fits = uint32_t(m.width) * m.height <= kb * 1024u;
        // The information call succeeds even for a mode too large for the memory; bit 0 of the
        // attributes is what tells the caller whether it can be set.
        EXPECT_EQ(word(info, 0) & 1, fits ? 1 : 0);
        EXPECT_EQ(word(info, 4), gran);
        EXPECT_EQ(word(info, 6), 64);
        // Word 16 is the length of a scan line in bytes, equal to the width because a pixel is one
        // byte.
        EXPECT_EQ(word(info, 16), m.width);
        EXPECT_EQ(word(info, 18), m.width);
        EXPECT_EQ(word(info, 20), m.height);
        EXPECT_EQ(info[25], 8);
        // The window function answers at the address given.
        pc::Regs r;
        // The call is made before this mode is set, so the address in the block has to work from
        // the query alone.
        r.ax = 0x4F05;
        r.bx = 0;
        r.dx = 1;
        pc::far_call(uint32_t(word(info, 14)) << 16 | word(info, 12), r);
        EXPECT_EQ(r.ax, 0x004F);
        // Setting succeeds exactly when the mode fits.
        EXPECT_EQ(call(0x4F02, m.mode).ax == 0x004F, fits);
        if (fits) {
          EXPECT_EQ(pc::vga::screen().width, m.width);
          EXPECT_EQ(pc::vga::screen().height, m.height);
        }
      }
    }
  }
}

TEST(VgaBios, UnknownVesaModesFail) {
  pc::testing::Booted pc(headless(Adapter::vesa));
  uint8_t info[256] = {};
  for (uint16_t mode : {0x102, 0x104, 0x107, 0x1FF}) {
    // AL = 4Fh says the function exists and AH = 01h that it failed, which differs from the
    // unanswered calls of a board without a VESA BIOS.
    EXPECT_EQ(call(0x4F01, 0, mode, 0, info).ax, 0x014F) << mode;
    EXPECT_EQ(call(0x4F02, mode).ax, 0x014F) << mode;
  }
  EXPECT_NE(call(0x4F01, 0, 0x101, 0, nullptr).ax, 0x004F);  // no buffer
  // The failed sets must leave the text mode the machine booted in, mode 3.
  EXPECT_EQ(pc::vga::screen().bios_mode, 3);
}

TEST(VgaBios, TheWindowFunctionMovesTheWindowInGranularityUnits) {
  struct Case {
    // The byte offset is position * granularity * 1024: 48 steps of 4 KB are 192 KB, the same
    // place as 3 steps of 64 KB. The 1 KB case reaches 700 KB, an address no 64 KB step could
    // give.
    uint16_t gran, position;
    uint32_t offset;
  } cases[] = {{64, 3, 3 * 65536},
               {4, 48, 3 * 65536},
               {4, 1, 4096},
               {16, 5, 5 * 16384},
               {1, 700, 700 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gran) + " KB x " + std::to_string(c.position));
    pc::testing::Booted pc(headless(Adapter::vesa, 1024, c.gran));
    ASSERT_EQ(call(0x4F02, 0x101).ax, 0x004F);
    const uint32_t winfunc = window_function_address();
    pc::Regs r;
    r.ax = 0x4F05, r.bx = 0, r.dx = c.position;
    pc::far_call(winfunc, r);
    ASSERT_EQ(r.ax, 0x004F);
    // The marker goes through the window and is looked up in the whole memory, so the check covers
    // where the window really is and not only what the BIOS reports.
    pc::vga::video_window()[0x10] = 0x5A;
    EXPECT_EQ(pc::vga::video_memory()[c.offset + 0x10], 0x5A);
    // The same through interrupt 10h, and the position reads back.
    EXPECT_EQ(call(0x4F05, 0, 0, 0).ax, 0x004F);
    // video_window() is called again after each move because the pointer it returns depends on the
    // position; one kept from before would still address the old place.
    pc::vga::video_window()[0x10] = 0x33;
    EXPECT_EQ(pc::vga::video_memory()[0x10], 0x33);
    EXPECT_EQ(call(0x4F05, 0, 0, c.position).ax, 0x004F);
    // BH = 1 asks for the position instead of setting it, and the answer comes in DX in the same
    // granularity units.
    EXPECT_EQ(call(0x4F05, 0x0100).dx, c.position);
  }
}

TEST(VgaBios, FarCallsElsewhereDoNothing) {
  pc::testing::Booted pc(headless(Adapter::vesa));
  ASSERT_EQ(call(0x4F02, 0x101).ax, 0x004F);
  const uint32_t winfunc = window_function_address();
  // The addresses one byte either side of the real entry show that only an exact match runs the
  // function.
  for (uint32_t address : {0u, winfunc + 1, winfunc - 1, 0xF000FFF0u}) {
    pc::Regs r;
    r.ax = 0x4F05, r.bx = 0, r.dx = 2;
    pc::far_call(address, r);
    // AX still holds the request, not a status, which shows that nothing ran.
    EXPECT_EQ(r.ax, 0x4F05);
    pc::vga::video_window()[0] = 0x77;
    EXPECT_EQ(pc::vga::video_memory()[0], 0x77);
    // Had the call been taken, the window would sit at position 2 and the 0x77 would have landed
    // here.
    EXPECT_EQ(pc::vga::video_memory()[2 * 65536], 0x00);
  }
}

TEST(VgaBios, DisplayStartByPixelAndLine) {
  pc::testing::Booted pc(headless(Adapter::vesa));
  ASSERT_EQ(call(0x4F02, 0x101).ax, 0x004F);
  // This is 487 * 640 + 10 = 311690, that is bank 4 and offset 49546 in the window. Passing start
  // >> 16 as the position needs a granularity of 64 KB.
  const uint32_t start = 480 * 640 + 7 * 640 + 10;  // line 7 of the second page
  ASSERT_EQ(call(0x4F05, 0, 0, uint16_t(start >> 16)).ax, 0x004F);
  pc::vga::video_window()[start & 0xFFFF] = 0x0E;  // yellow
  ASSERT_EQ(call(0x4F07, 0, 10, 487).ax, 0x004F);
  EXPECT_EQ(pc::vga::display_start(), start);
  // BL = 1 reads the start back as pixel in CX and line in DX, the pair that was set.
  const pc::Regs back = call(0x4F07, 1);
  EXPECT_EQ(back.cx, 10);
  EXPECT_EQ(back.dx, 487);
  pc::Frame frame;
  pc::vga::scanout(frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.rgb[0], 255);
  EXPECT_EQ(frame.rgb[1], 255);
  // Blue 21 of 63 in the colour table widens to 85 of 255.
  EXPECT_EQ(frame.rgb[2], 85);
}

// The same number can mean different sizes on different chips: 0x5C is 800x600 on the Cirrus but
// 640x400 on the Trident 8800CS, so the adapter must be part of each case.
TEST(VgaBios, ChipModesByAdapter) {
  struct Case {
    Adapter adapter;
    uint16_t mode, width, height;
  } cases[] = {
      {Adapter::cirrus, 0x5F, 640, 480},
      {Adapter::cirrus, 0x5C, 800, 600},
      {Adapter::cirrus, 0x60, 1024, 768},
      {Adapter::trident8800cs, 0x5C, 640, 400},
      {Adapter::trident8900, 0x5D, 640, 480},
      {Adapter::trident9000, 0x5E, 800, 600},
      {Adapter::trident8900c, 0x62, 1024, 768},
      {Adapter::et3000, 0x2E, 640, 480},
      {Adapter::et3000, 0x30, 800, 600},
      {Adapter::et4000, 0x2F, 640, 400},
      {Adapter::et4000, 0x38, 1024, 768},
      {Adapter::oak067, 0x53, 640, 480},
      {Adapter::oak077, 0x54, 800, 600},
      {Adapter::oak037c, 0x59, 1024, 768},
      {Adapter::wd90c31, 0x5E, 640, 400},
      {Adapter::pvga1a, 0x60, 1024, 768},
      {Adapter::s3, 0x13, 320, 200},
      {Adapter::vga, 0x13, 320, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(pc::adapter_name(c.adapter)) + " mode " + std::to_string(c.mode));
    pc::testing::Booted pc(headless(c.adapter));
    // The numbers stay below 0x100, which leaves AH = 0, the set mode function, with the mode in
    // AL.
    call(c.mode);
    const pc::vga::ScreenInfo s = pc::vga::screen();
    EXPECT_EQ(s.kind, pc::vga::ScreenKind::graphics);
    EXPECT_EQ(s.bios_mode, c.mode);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
  }
}

// Some rows name a number the chip does not know; two name ET4000 modes too big for the memory,
// such as 0x38, whose 786432 bytes exceed 512 KB.
TEST(VgaBios, ModesAChipLacksOrThatDoNotFitSetNothing) {
  struct Case {
    Adapter adapter;
    uint16_t kb, mode;
  } cases[] = {
      {Adapter::cirrus, 1024, 0x5E}, {Adapter::trident8800cs, 1024, 0x62},
      {Adapter::et3000, 1024, 0x38}, {Adapter::s3, 1024, 0x5F},
      {Adapter::vga, 1024, 0x2E},    {Adapter::et4000, 256, 0x2E},
      {Adapter::et4000, 512, 0x38},  {Adapter::et4000, 1024, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(pc::adapter_name(c.adapter)) + " mode " + std::to_string(c.mode));
    pc::testing::Booted pc(headless(c.adapter, c.kb));
    call(0x13);
    // A mode set that got as far as clearing memory before failing would wipe this byte, even if
    // the mode number were kept.
    pc::vga::video_window()[100] = 0x42;
    call(c.mode);
    EXPECT_EQ(pc::vga::screen().bios_mode, 0x13);
    EXPECT_EQ(pc::vga::video_memory()[100], 0x42);
  }
}

TEST(VgaBios, S3WideModesComeThroughVesaAndBankThroughItsRegisters) {
  pc::testing::Booted pc(headless(Adapter::s3));
  ASSERT_EQ(call(0x4F02, 0x103).ax, 0x004F);
  EXPECT_EQ(pc::vga::screen().width, 800);
  // Each pair selects an index at 3D4h and writes its data at 3D5h. Register 38h is the S3
  // register lock, so it comes before the bank registers; the 6 written to 35h then puts window
  // byte 5 at 6 * 65536 + 5.
  pc::port_out(0x3D4, 0x38), pc::port_out(0x3D5, 0x48);
  pc::port_out(0x3D4, 0x31), pc::port_out(0x3D5, 0x01);
  pc::port_out(0x3D4, 0x35), pc::port_out(0x3D5, 0x06);
  pc::vga::video_window()[5] = 0x66;
  EXPECT_EQ(pc::vga::video_memory()[6 * 65536 + 5], 0x66);
}

TEST(VgaBios, TextModeClearsTheScreenAndRestoresTheTextColours) {
  pc::testing::Booted pc(headless(Adapter::et4000));
  pc::console::write("hello");
  call(0x13);
  // Turns colour 1 white, so the blue (0, 0, 42) found at the end can only come from the mode set
  // restoring it.
  pc::port_out(0x3C8, 1);
  for (int i = 0; i < 3; ++i) pc::port_out(0x3C9, 63);
  call(0x03);
  EXPECT_EQ(pc::vga::screen().kind, pc::vga::ScreenKind::text);
  EXPECT_EQ(pc::vga::screen().width, 640);
  EXPECT_EQ(pc::vga::screen().height, 400);
  EXPECT_EQ(pc::console::cell(1, 1).character, ' ');
  uint8_t rgb[3];
  pc::vga::dac_entry(1, rgb);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 42);
}

TEST(VgaBios, CursorShapeGoesToTheConsole) {
  struct Case {
    // CH is the start line and CL the end line. 0x100E stays visible although its start, 16, lies
    // past its end, 14, while 0x1000 hides the cursor.
    uint16_t cx;
    bool visible;
  } cases[] = {{0x1000, false}, {0x0110, true}, {0x100E, true}, {0x2000, false}};
  pc::testing::Booted pc(headless(Adapter::et4000));
  for (const Case& c : cases) {
    call(0x0100, 0, c.cx);
    EXPECT_EQ(pc::console::cursor().start, c.cx >> 8);
    EXPECT_EQ(pc::console::cursor().end, c.cx & 0xFF);
    EXPECT_EQ(pc::console::cursor().visible(), c.visible) << c.cx;
  }
}

}  // namespace
