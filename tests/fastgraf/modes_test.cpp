/*
 * Checks that a mode set leaves the right geometry, page counts, BIOS mode and bank state on
 * simulated PCs with different graphics adapters. The tables hold the expected values; the tests
 * start the driver on a DriverPc, call InitGraph, and compare the fastgraf globals with what the
 * simulated screen, registers and video memory report. Those globals outlive a single call, so
 * several tests set a mode, disturb the state and call InitGraph again. Start has to succeed
 * before InitGraph, since it supplies the chipset and memory size by which expectations are looked
 * up.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver_fixture.h"
#include "pc/bios.h"
#include "pc/ports.h"

namespace {

using fgtest::DriverPc;
using pc::Adapter;
using pc::testing::headless;

// Whole pages per video memory (256, 512, 768, 1024 KB) and resolution.
constexpr uint16_t pages_by_memory[4][5] = {
    {4, 1, 0, 0, 0}, {8, 2, 1, 1, 0}, {12, 3, 2, 1, 1}, {16, 4, 3, 2, 1}};
constexpr uint16_t largest_x[5] = {319, 639, 639, 799, 1023};
constexpr uint16_t largest_y[5] = {199, 399, 479, 599, 767};
// Banks are 64 KB and a page takes whole ones: 640 x 480 is 307 200 bytes, 4.7 banks, so 5. The
// page table above follows from this row: 1024 KB is 16 banks, which gives 16 / 5 = 3 pages.
constexpr uint16_t banks_per_page[5] = {1, 4, 5, 8, 12};
// BIOS modes by resolution and adapter kind (-1: none).
constexpr int mode_numbers[5][10] = {
    {0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13},
    {0x100, -1, 0x5C, 0x5C, -1, 0x2F, -1, -1, 0x5E, -1},
    {0x101, 0x5F, 0x5D, 0x5D, 0x2E, 0x2E, 0x53, 0x101, 0x5F, -1},
    {0x103, 0x5C, 0x5E, 0x5E, 0x30, 0x30, 0x54, 0x103, 0x5C, -1},
    {0x105, 0x60, -1, 0x62, -1, 0x38, 0x59, 0x105, 0x60, -1},
};

// VESA function 05h with BH = 1 asks for a window's position and leaves the window where it is.
// The answer in DX counts granularity units, not 64 KB banks.
uint16_t VesaWindowPosition(uint8_t window) {
  pc::Regs r;
  r.ax = 0x4F05;
  r.bx = uint16_t(0x0100 | window);
  pc::int10(r);
  EXPECT_EQ(r.ax, 0x004F);
  return r.dx;
}

uint8_t Crtc(uint8_t index) {
  pc::port_out(0x3D4, index);
  return pc::port_in(0x3D5);
}

TEST(Modes, GeometryAndPagesOnEveryAdapterAndMemory) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (Adapter a : pc::testing::all_adapters) {
    if (a == Adapter::vga) continue;  // ends at detection
    for (uint16_t kb : pc::testing::all_memory_kb) {
      for (uint16_t mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(std::string(pc::adapter_name(a)) + " " + std::to_string(kb) + "K mode " +
                     std::to_string(mode));
        DriverPc m(headless(a, kb));
        ASSERT_TRUE(m.Start());
        // Picks the column of mode_numbers, so the expectation follows the chip the driver found
        // and not the adapter asked for.
        const uint8_t kind = fastgraf::chipset;
        const int n = mode_numbers[mode][kind];
        // Numbers from 100h up are VESA modes. Kind 0 goes through VESA whatever the number, so
        // its 13h entry ends in the refusal checked further down.
        const bool vesa_branch = kind == 0 || n >= 0x100;
        const bool result = fastgraf::InitGraph(mode);
        EXPECT_EQ(fastgraf::curmode, mode);
        EXPECT_EQ(fastgraf::GetMaxX(), largest_x[mode]);
        EXPECT_EQ(fastgraf::GetMaxY(), largest_y[mode]);
        EXPECT_EQ(fastgraf::pagebanks, banks_per_page[mode]);
        EXPECT_EQ(fastgraf::numpages, pages_by_memory[fastgraf::videomemory / 256 - 1][mode]);
        EXPECT_EQ(fastgraf::activepage, 0);
        EXPECT_EQ(fastgraf::firstbank, 0);
        EXPECT_EQ(fastgraf::left, 0);
        EXPECT_EQ(fastgraf::up, 0);
        EXPECT_EQ(fastgraf::right, largest_x[mode]);
        EXPECT_EQ(fastgraf::down, largest_y[mode]);
        // Equality counts as fitting: 1024 x 768 is 786 432 bytes, exactly 768 KB. With 256 KB,
        // 640 x 480 needs 307 200 of 262 144 bytes and does not fit.
        const bool fits = uint32_t(largest_x[mode] + 1) * (largest_y[mode] + 1) <= kb * 1024u;
        // A mode the adapter lacks is refused with the new geometry already filled in, so the
        // checks above hold here too while the screen stays in text mode 3.
        if (n == -1) {
          EXPECT_FALSE(result);
          EXPECT_EQ(pc::vga::screen().bios_mode, 3);
        } else if (!vesa_branch) {
          EXPECT_TRUE(result);  // the BIOS mode set reports nothing
          EXPECT_EQ(fastgraf::bytesperline, largest_x[mode] + 1);
          if (fits) {
            EXPECT_EQ(pc::vga::screen().bios_mode, n);
          }
        } else if (n < 0x100) {
          EXPECT_FALSE(result);  // the VESA BIOS describes no mode 13h
        } else {
          EXPECT_EQ(result, fits);
          EXPECT_EQ(fastgraf::bytesperline, largest_x[mode] + 1);
          EXPECT_EQ(fastgraf::bankkind, kind);
          if (fits) {
            EXPECT_EQ(pc::vga::screen().bios_mode, n);
          }
        }
      }
    }
  }
}

TEST(Modes, CirrusEdgeCases) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::cirrus));
  ASSERT_TRUE(m.Start());
  EXPECT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
  EXPECT_EQ(pc::vga::screen().bios_mode, 0x5F);
  EXPECT_EQ(fastgraf::bytesperline, 640);
  EXPECT_EQ(fastgraf::pagebanks, 5);
  EXPECT_EQ(fastgraf::numpages, 3);
  fastgraf::CloseGraph();
  EXPECT_EQ(pc::vga::screen().bios_mode, 3);
  // CloseGraph leaves the geometry in place.
  EXPECT_EQ(fastgraf::GetMaxY(), 479);
  // The refused mode still replaces the geometry: the last line goes from 479 to 399 although the
  // screen stays in text.
  EXPECT_FALSE(fastgraf::InitGraph(fastgraf::g640x400));
  EXPECT_EQ(pc::vga::screen().bios_mode, 3);  // no BIOS call
  EXPECT_EQ(fastgraf::GetMaxX(), 639);
  EXPECT_EQ(fastgraf::GetMaxY(), 399);
  EXPECT_TRUE(fastgraf::InitGraph(fastgraf::g320x200));
  EXPECT_EQ(pc::vga::screen().bios_mode, 0x13);
  EXPECT_EQ(fastgraf::pagebanks, 1);
}

TEST(Modes, IndexAboveTheTableChangesNothing) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::et4000));
  ASSERT_TRUE(m.Start());
  // State that a mode set would replace: page 1 at bank 8, a small clip window and a selected
  // bank. If InitGraph reset any of it before checking the index, the comparisons below would see
  // it.
  ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g800x600));
  fastgraf::SetActivePage(1);
  fastgraf::SetClip(3, 4, 50, 60);
  fastgraf::SetBank(2);
  for (uint16_t mode : {5, 6, 255, 0xFFFF}) {
    EXPECT_FALSE(fastgraf::InitGraph(mode));
    EXPECT_EQ(fastgraf::curmode, fastgraf::g800x600);
    EXPECT_EQ(fastgraf::GetMaxX(), 799);
    EXPECT_EQ(fastgraf::GetMaxY(), 599);
    EXPECT_EQ(fastgraf::pagebanks, 8);
    EXPECT_EQ(fastgraf::numpages, 2);
    EXPECT_EQ(fastgraf::activepage, 1);
    EXPECT_EQ(fastgraf::firstbank, 8);
    EXPECT_EQ(fastgraf::left, 3);
    EXPECT_EQ(fastgraf::down, 60);
    EXPECT_EQ(fastgraf::curbank, 2);
    EXPECT_EQ(pc::vga::screen().bios_mode, 0x30);
  }
}

// A mode set puts the chip's bank back to 0; the driver must program the
// bank again even when it is the one selected before.
TEST(Modes, EveryModeSetForgetsTheSelectedBank) {
  fgtest::OnEveryAdapter([](Adapter) {
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    fastgraf::PutPixel(3, 210, 5);  // 134 403: bank 2
    EXPECT_EQ(fastgraf::curbank, 2);
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    EXPECT_EQ(fastgraf::curbank, fastgraf::no_bank);
    // Were the remembered bank still 2, the switch could be skipped and the pixel would land in
    // bank 0 at 134 403 - 131 072 = 3 331, which the last check rules out.
    fastgraf::PutPixel(3, 210, 9);
    EXPECT_EQ(fgtest::Vram(134403), 9);
    EXPECT_EQ(fgtest::Vram(134403 - 131072), 0);
  });
}

TEST(Modes, VesaGranularityPlacesBanks) {
  fgtest::VesaEnv no_vesa(nullptr);
  const struct {
    // shift is the base 2 logarithm of gran_kb. Bank 3 begins at 192 KB, so its position is 192 >>
    // shift: with 4 KB units, 192 >> 2 = 48.
    uint16_t gran_kb, shift, bank3_position;
  } cases[] = {{1, 0, 192}, {2, 1, 96}, {4, 2, 48}, {8, 3, 24},
               {16, 4, 12}, {32, 5, 6}, {64, 6, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gran_kb);
    DriverPc m(headless(Adapter::vesa, 1024, c.gran_kb));
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    EXPECT_EQ(fastgraf::granshift, c.shift);
    fastgraf::SetBank(3);
    // Both windows must follow, as a VESA card may read through one and write through the other.
    EXPECT_EQ(VesaWindowPosition(0), c.bank3_position);
    EXPECT_EQ(VesaWindowPosition(1), c.bank3_position);
    fastgraf::PutPixel(16, 310, 77);  // 198 416: bank 3, offset 1 808
    EXPECT_EQ(fgtest::Vram(3 * 65536 + 1808), 77);
  }
}

TEST(Modes, OddVesaGranularityEndsTheProgram) {
  fgtest::VesaEnv no_vesa(nullptr);
  // None of these is a power of two, so no shift can express them.
  for (uint16_t gran : {48, 3, 96}) {
    SCOPED_TRACE(gran);
    DriverPc m(headless(Adapter::vesa, 1024, gran));
    ASSERT_TRUE(m.Start());
    // Stays -1 if InitGraph returns, which tells that apart from a program end with status 0.
    int status = -1;
    try {
      fastgraf::InitGraph(fastgraf::g640x480);
    } catch (const pc::Exit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 0);
    const std::string line = "odd VESA memory granularity: " + std::to_string(gran) + "K";
    EXPECT_EQ(pc::vga::screen().kind, pc::vga::ScreenKind::text);
    EXPECT_EQ(pc::testing::screen_row(1).substr(0, line.size()), line);
    EXPECT_NE(m.pc.host.out.find(line + "\n"), std::string::npos);
  }
}

TEST(Modes, S3SetsModesThroughVesaAndBanksThroughItsRegisters) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::s3, 1024, 4));
  ASSERT_TRUE(m.Start());
  ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g800x600));
  EXPECT_EQ(pc::vga::screen().bios_mode, 0x103);
  EXPECT_EQ(fastgraf::bankkind, 7);
  EXPECT_EQ(fastgraf::bytesperline, 800);
  fastgraf::SetBank(3);
  EXPECT_EQ(Crtc(0x35) & 0x0F, 3);
  EXPECT_EQ(VesaWindowPosition(0), 0);  // the VESA window was not moved
  // Row 81 starts at 64 800: columns 736 on lie in bank 1.
  fastgraf::Rect(0, 81, 800, 1, 0x42);
  // The row fills 64 800 to 65 599, so the bank has to change at 65 536 in the middle of it; the
  // bytes on either side must stay 0.
  for (uint32_t a = 64800; a < 65600; ++a) ASSERT_EQ(fgtest::Vram(a), 0x42) << a;
  EXPECT_EQ(fgtest::Vram(64799), 0);
  EXPECT_EQ(fgtest::Vram(65600), 0);
}

TEST(Modes, ChipsetRegistersAfterTheModeSet) {
  fgtest::VesaEnv no_vesa(nullptr);
  {
    DriverPc m(headless(Adapter::et3000));
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    // Bit 1 of the sequencer's memory mode register is the extended memory bit; the mask leaves
    // the other bits out of the comparison.
    EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::seq_port, 0x04) & 0x02, 0x02);
  }
  {
    DriverPc m(headless(Adapter::pvga1a));
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::gc_port, 0x0F) & 0x17, 0x05);
    EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::gc_port, 0x0B) & 0x08, 0);
  }
}

}  // namespace
