// Each emulated chip answers the driver's probe for it with the name and
// memory it has, fails every other chip's probe, and moves its window and
// display start through the registers the driver programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/bios.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"
#include "vga_probe.h"

namespace {

using pc::Adapter;
using vga_probe::Probe;

// One row per adapter setting: what the board is configured as, and what the driver's detection
// must make of it.
struct ChipCase {
  Adapter adapter;
  Probe probe;       // the one chip probe that answers (vesa: none)
  int kind;          // adapter kind after detection
  const char* name;  // name after detection
  // Indexed by the memory fitted, not by what is usable: an ET4000 with 768 KB reports 512, and an
  // ET3000 reports 512 whatever it has.
  uint16_t kb_at_256, kb_at_512, kb_at_768, kb_at_1024;  // memory the probe reports
};

// Names are compared whole, so the trailing blank of "S3 " counts. Kind 0 is shared by the Trident
// 8800BR and the VESA board, which are both banked through the VESA window function below. The
// plain VGA row names the VESA probe only to fill the field, as that probe fails on it.
const ChipCase chips[] = {
    {Adapter::et4000, Probe::tseng, 5, "Tseng ET4000", 256, 512, 512, 1024},
    {Adapter::et3000, Probe::tseng, 4, "Tseng ET3000", 512, 512, 512, 512},
    {Adapter::cirrus, Probe::cirrus, 1, "Cirrus 54xx", 256, 512, 512, 1024},
    {Adapter::trident8800br, Probe::trident, 0, "Trident TR8800BR", 256, 512, 512, 512},
    {Adapter::trident8800cs, Probe::trident, 2, "Trident TR8800CS", 256, 512, 512, 512},
    {Adapter::trident8900, Probe::trident, 3, "Trident TR8900", 256, 512, 768, 1024},
    {Adapter::trident8900c, Probe::trident, 3, "Trident TR8900C", 256, 512, 768, 1024},
    {Adapter::trident9000, Probe::trident, 3, "Trident TR9000", 256, 512, 768, 1024},
    {Adapter::oak037c, Probe::oak, 6, "Oak OTI037c", 256, 512, 512, 1024},
    {Adapter::oak067, Probe::oak, 6, "Oak OTI-067", 256, 512, 512, 1024},
    {Adapter::oak077, Probe::oak, 6, "Oak OTI-077", 256, 512, 512, 1024},
    {Adapter::s3, Probe::s3, 7, "S3 ", 512, 512, 512, 1024},
    {Adapter::s3_911, Probe::s3, 7, "S3 86c911", 512, 512, 512, 1024},
    {Adapter::s3_911a, Probe::s3, 7, "S3 86c911A", 512, 512, 512, 1024},
    {Adapter::pvga1a, Probe::paradise, 8, "Paradise PVGA1A", 256, 512, 512, 1024},
    {Adapter::wd90c00, Probe::paradise, 8, "Western Digital WD90C00", 256, 512, 512, 1024},
    {Adapter::wd90c10, Probe::paradise, 8, "Western Digital WD90C10", 256, 512, 512, 1024},
    {Adapter::wd90c11, Probe::paradise, 8, "Western Digital WD90C11", 256, 512, 512, 1024},
    {Adapter::wd90c2x, Probe::paradise, 8, "Western Digital WD90C2x", 256, 512, 512, 1024},
    {Adapter::wd90c30, Probe::paradise, 8, "Western Digital WD90C30", 256, 512, 512, 1024},
    {Adapter::wd90c31, Probe::paradise, 8, "Western Digital WD90C31", 256, 512, 512, 1024},
    {Adapter::vesa, Probe::vesa, 0, "VESA", 1024, 1024, 1024, 1024},
    {Adapter::vga, Probe::vesa, 9, "unknown!", 256, 256, 256, 256},
};

using vga_probe::settings_for;

std::string label(const ChipCase& c) { return pc::adapter_name(c.adapter); }

TEST(VgaChips, EveryAdapterSettingHasACase) {
  // Counts rows only, so a new adapter needs both its row and this number changed; a repeated row
  // would not be noticed.
  EXPECT_EQ(std::size(chips), 23u);
}

TEST(VgaChips, DetectionInTheDriversOrderNamesTheChipAndItsMemory) {
  for (const ChipCase& c : chips) {
    // Runs parallel to `fitted`: entry m is the report expected with fitted[m] KB on the board.
    const uint16_t kb_for[] = {c.kb_at_256, c.kb_at_512, c.kb_at_768, c.kb_at_1024};
    const uint16_t fitted[] = {256, 512, 768, 1024};
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(label(c) + " with " + std::to_string(fitted[m]) + " KB");
      // A new machine for each combination, so registers a probe wrote cannot influence the next
      // detection.
      pc::testing::Booted pc(settings_for(c.adapter, fitted[m]));
      const vga_probe::Result r = vga_probe::detect_adapter();
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(r.name, c.name);
      EXPECT_EQ(r.memory_kb, kb_for[m]);
    }
  }
}

TEST(VgaChips, OnlyTheChipsOwnProbeAnswers) {
  for (const ChipCase& c : chips) {
    // The machine is booted anew for each probe because probes write to registers, and one could
    // otherwise unlock something for the next.
    for (Probe p : vga_probe::all_probes) {
      SCOPED_TRACE(label(c) + " probe " + std::to_string(int(p)));
      pc::testing::Booted pc(settings_for(c.adapter));
      vga_probe::Result r;
      // Every board but the plain VGA carries a VESA BIOS.
      const bool expected = p == Probe::vesa ? c.adapter != Adapter::vga : p == c.probe;
      // The VESA probe is judged by the board and the others by the row's `probe`, so on a Tseng
      // both the Tseng and the VESA probe succeed. That is why detection depends on the order of
      // probing.
      EXPECT_EQ(vga_probe::run_probe(p, r), expected);
    }
  }
}

TEST(VgaChips, WithoutAVesaBiosTheVesaProbeFails) {
  for (const ChipCase& c : chips) {
    SCOPED_TRACE(label(c));
    // The last argument is the VESA granularity, and 0 takes the VESA BIOS away.
    pc::testing::Booted pc(settings_for(c.adapter, 1024, 0));
    vga_probe::Result r;
    EXPECT_FALSE(vga_probe::detect_vesa(r));
    const vga_probe::Result detected = vga_probe::detect_adapter();
    // With its BIOS gone the VESA board has nothing left to be known by and ends as kind 9, like a
    // plain VGA.
    if (c.adapter == Adapter::vesa) {
      EXPECT_EQ(detected.kind, 9);
    }
  }
}

TEST(VgaChips, AMonochromeCrtcAddressMovesTheCrtcPorts) {
  pc::testing::Booted pc(settings_for(Adapter::et4000));
  EXPECT_EQ(pc::port_in(0x3CC) & 1, 1);
  // The value is written at the colour address and read back further down at the monochrome one,
  // to show that the move changes the ports and not the register contents.
  vga_probe::write_indexed(0x3D4, 0x0C, 0x12);
  EXPECT_EQ(vga_probe::read_indexed(0x3D4, 0x0C), 0x12);
  EXPECT_EQ(pc::port_in(0x3B5), 0xFF);
  // Bit 0 of this register selects the CRTC address. It is clear in 0x62, so 3D4h/3D5h fall silent
  // and 3B4h/3B5h answer.
  pc::port_out(0x3C2, 0x62);
  EXPECT_EQ(pc::port_in(0x3D5), 0xFF);
  EXPECT_EQ(vga_probe::read_indexed(0x3B4, 0x0C), 0x12);
  // The probes follow the register's choice.
  const vga_probe::Result r = vga_probe::detect_adapter();
  EXPECT_EQ(r.name, "Tseng ET4000");
  EXPECT_EQ(r.memory_kb, 1024);
}

TEST(VgaChips, PortsNoDeviceAnswersReadFF) {
  pc::testing::Booted pc(settings_for(Adapter::vga));
  // Some of these do answer on other adapters: 3CDh is the Tseng segment select. The plain VGA is
  // therefore the board to test with.
  for (uint16_t port : {0x0000, 0x0060, 0x03BF, 0x03CD, 0x03D8, 0x03DE, 0x03DF, 0x03E0, 0xFFFF})
    EXPECT_EQ(pc::port_in(port), 0xFF) << port;
  for (uint8_t index : {0x06, 0x0B, 0x0E, 0x10, 0x1E})
    EXPECT_EQ(vga_probe::read_indexed(0x3C4, index), 0xFF) << int(index);
  // Indexes used by extended chips, such as 29h on the Paradise and 35h and 38h on the S3, must
  // look absent here, or the chip probes could mistake a plain VGA for one of them.
  for (uint8_t index : {0x1B, 0x1E, 0x29, 0x33, 0x35, 0x38})
    EXPECT_EQ(vga_probe::read_indexed(0x3D4, index), 0xFF) << int(index);
}

// A mode the chip sets from its own BIOS, as the driver chooses them.
uint16_t mode_640x480(int kind) {
  // Kinds 0 and 7, the VESA board, the Trident 8800BR and the S3 boards, take the default and go
  // through VESA mode 101h.
  switch (kind) {
    case 1: return 0x5F;
    case 2:
    case 3: return 0x5D;
    case 4:
    case 5: return 0x2E;
    case 6: return 0x53;
    case 8: return 0x5F;
    default: return 0x101;  // through VESA
  }
}

void set_mode(uint16_t number) {
  pc::Regs r;
  // VESA numbers start at 0x100 and do not fit in AL, so they go to 4F02h in BX; smaller ones are
  // the plain AH = 0 call. No status is returned, so a failed set shows only in the checks that
  // follow.
  if (number >= 0x100) {
    r.ax = 0x4F02;
    r.bx = number;
  } else {
    r.ax = number;
  }
  pc::int10(r);
}

// What the driver does after a mode of a Paradise: unlock its registers.
void after_mode_set(int kind) {
  // Needed again after each mode set and before set_bank or set_vstart; for other kinds it does
  // nothing.
  if (kind == 8) {
    vga_probe::modify_indexed(0x3CE, 0x0F, 0x17, 0x05);
    // The CRTC address is asked for rather than fixed at 3D4h, since it depends on the colour or
    // monochrome choice.
    vga_probe::write_indexed(vga_probe::crtc_port(), 0x29, 0x85);
    vga_probe::modify_indexed(0x3CE, 0x0B, 0x08, 0x00);
  }
}

// Bank 15 ends exactly at 1 MB (16 * 64 KB). The ET3000 has three write bank bits, so 7 is its
// last.
uint16_t highest_bank(const ChipCase& c) { return c.adapter == Adapter::et3000 ? 7 : 15; }

uint32_t window_function() {
  uint8_t info[256] = {};
  pc::Regs r;
  r.ax = 0x4F01;
  r.cx = 0x101;
  r.es_di = info;
  pc::int10(r);
  uint32_t v;
  // Copying four bytes on a little-endian host leaves the offset in the low word and the segment
  // in the high word, ready for far_call.
  std::memcpy(&v, info + 12, 4);
  return (v >> 16) << 16 | (v & 0xFFFF);
}

// Positions the window at `bank` as the driver would for the adapter.
void select_bank_via(int kind, uint16_t bank, uint32_t winfunc) {
  // Kind 0 has no bank registers known to the driver, so it alone uses the window function, and
  // `winfunc` is ignored for the others.
  if (kind != 0) return vga_probe::set_bank(kind, bank);
  // Sets windows A and B alike, so reads and writes meet the same bank whichever window serves
  // them. The registers are built anew because the status overwrites AX.
  for (uint16_t window : {0, 1}) {
    pc::Regs r;
    r.ax = 0x4F05;
    r.bx = window;
    r.dx = bank;
    pc::far_call(winfunc, r);
    EXPECT_EQ(r.ax, 0x004F);
  }
}

TEST(VgaChips, AByteThroughTheWindowLandsAtBankTimes64KPlusOffset) {
  for (const ChipCase& c : chips) {
    if (c.adapter == Adapter::vga) continue;
    SCOPED_TRACE(label(c));
    pc::testing::Booted pc(settings_for(c.adapter));
    const vga_probe::Result detected = vga_probe::detect_adapter();
    ASSERT_EQ(detected.kind, c.kind);
    // Order matters: a mode set returns the bank to 0 and the Paradise unlock must follow it, so
    // both come before any bank is chosen.
    set_mode(mode_640x480(c.kind));
    after_mode_set(c.kind);
    const uint32_t winfunc = window_function();
    for (uint16_t bank : {uint16_t(0), uint16_t(1), uint16_t(5), highest_bank(c)}) {
      // The first, an inner and the last byte of the window; the last would catch a window that is
      // a byte short.
      for (uint32_t offset : {0u, 0x1234u, 0xFFFFu}) {
        select_bank_via(c.kind, bank, winfunc);
        // Varies with bank and offset so a byte from a neighbouring step is not taken for this
        // one: bank 1, offset 0x1234 gives 0x40 + 3 + 5 = 0x48. It is never 0, the value of
        // cleared memory.
        const uint8_t value = uint8_t(0x40 + bank * 3 + offset % 7);
        pc::vga::video_window()[offset] = value;
        EXPECT_EQ(pc::vga::video_memory()[bank * 65536u + offset], value)
            << "bank " << bank << " offset " << offset;
      }
    }
  }
}

// A display start each chip can express: bits 18 and up only where it has them.
uint32_t start_for(int kind) {
  // 0x40000 sets bit 18 alone and 0xC0000 bits 18 and 19. The low parts are multiples of 4,
  // because the VGA start address counts in steps of four bytes in mode 13h.
  switch (kind) {
    case 2:
    case 4: return 0x40000 + 0x1F4;  // one high bit
    default: return 0xC0000 + 0x504; // two high bits
  }
}

TEST(VgaChips, ADisplayStartPutsItsByteAtTheTopLeft) {
  for (const ChipCase& c : chips) {
    // Kinds 0 and 9 have no chip of their own to program a start address on.
    if (c.kind == 0 || c.kind == 9) continue;
    SCOPED_TRACE(label(c));
    pc::testing::Booted pc(settings_for(c.adapter));
    ASSERT_EQ(vga_probe::detect_adapter().kind, c.kind);
    set_mode(0x13);
    after_mode_set(c.kind);
    const uint32_t start = c.adapter == Adapter::et3000 ? 0x40000 + 0x1F4 : start_for(c.kind);
    // The start splits into bank and offset: 0xC0504 is bank 12, offset 0x504.
    vga_probe::set_bank(c.kind, uint16_t(start >> 16));
    pc::vga::video_window()[start & 0xFFFF] = 0x0F;          // white
    pc::vga::video_window()[(start & 0xFFFF) + 1] = 0x04;    // red
    vga_probe::set_vstart(c.kind, start);
    EXPECT_EQ(pc::vga::display_start(), start);
    pc::Frame frame;
    pc::vga::scanout(frame);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.rgb[0], 255);
    EXPECT_EQ(frame.rgb[1], 255);
    EXPECT_EQ(frame.rgb[2], 255);
    // The second pixel shows that scanning goes on from the start byte by byte; red 42 of 63
    // widens to 170.
    EXPECT_EQ(frame.rgb[3], 170);
    EXPECT_EQ(frame.rgb[4], 0);
    EXPECT_EQ(frame.rgb[5], 0);
  }
}

TEST(VgaChips, AModeSetPutsBanksAndStartBitsBackToZero) {
  for (const ChipCase& c : chips) {
    if (c.kind == 0 || c.kind == 9) continue;
    SCOPED_TRACE(label(c));
    pc::testing::Booted pc(settings_for(c.adapter));
    ASSERT_EQ(vga_probe::detect_adapter().kind, c.kind);
    set_mode(0x13);
    after_mode_set(c.kind);
    vga_probe::set_bank(c.kind, 3);
    vga_probe::set_vstart(c.kind, start_for(c.kind));
    // Without this check the test would pass for a chip whose start never moved at all.
    ASSERT_NE(pc::vga::display_start(), 0u);
    set_mode(0x13);
    EXPECT_EQ(pc::vga::display_start(), 0u);
    after_mode_set(c.kind);
    // If bank 3 had survived the mode set, this byte would land at 3 * 65536 + 7 instead of 7.
    pc::vga::video_window()[7] = 0x99;
    EXPECT_EQ(pc::vga::video_memory()[7], 0x99);
  }
}

}  // namespace
