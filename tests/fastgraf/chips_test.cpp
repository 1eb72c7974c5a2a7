// The emulated chips as the driver programs them: its bank select puts a
// byte of the window where the bank says, its display start shows that
// byte at the top left, a mode set puts banks and start bits back to zero,
// and the CRTC answers where the miscellaneous register puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver_fixture.h"
#include "fastgraf/hw/window.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"

namespace {

using fgtest::DriverPc;
using fgtest::OnEveryAdapter;
using pc::Adapter;
using pc::testing::headless;

// A display start each kind can express: bits 18 and up only where it has them.
uint32_t StartFor(uint8_t kind) {
  switch (kind) {
    case fastgraf::chipset_trident8800:
    case fastgraf::chipset_et3000: return 0x40000 + 0x1F4;  // one high bit
    default: return 0xC0000 + 0x504;                        // two high bits
  }
}

// All kinds but VESA program banks and the display start through chip registers.
bool ChipKind(uint8_t kind) {
  return kind >= fastgraf::chipset_cirrus && kind <= fastgraf::chipset_paradise;
}

TEST(Chips, AByteThroughTheWindowLandsAtBankTimes64KPlusOffset) {
  OnEveryAdapter([](Adapter a) {
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
    // The last bank of the memory fitted; the ET3000's bank fields have three bits.
    const uint16_t last_bank =
        a == Adapter::et3000 ? 7 : uint16_t(pc::vga::video_memory_size() / 65536 - 1);
    for (uint16_t bank : {uint16_t(0), uint16_t(1), uint16_t(5), last_bank}) {
      for (uint32_t offset : {0u, 0x1234u, 0xFFFFu}) {
        fastgraf::SetBank(bank);
        const uint8_t value = uint8_t(0x40 + bank * 3 + offset % 7);
        fastgraf::VideoWindow()[offset] = value;
        EXPECT_EQ(pc::vga::video_memory()[bank * 65536u + offset], value)
            << "bank " << bank << " offset " << offset;
      }
    }
  });
}

TEST(Chips, ADisplayStartPutsItsByteAtTheTopLeft) {
  OnEveryAdapter([](Adapter) {
    if (!ChipKind(fastgraf::chipset)) return;
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g320x200));
    const uint32_t start = StartFor(fastgraf::chipset);
    fastgraf::SetBank(uint16_t(start >> 16));
    fastgraf::VideoWindow()[start & 0xFFFF] = 0x0F;        // white
    fastgraf::VideoWindow()[(start & 0xFFFF) + 1] = 0x04;  // red
    fastgraf::SetVStart(start);
    EXPECT_EQ(pc::vga::display_start(), start);
    pc::Frame frame;
    pc::vga::scanout(frame);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.rgb[0], 255);
    EXPECT_EQ(frame.rgb[1], 255);
    EXPECT_EQ(frame.rgb[2], 255);
    EXPECT_EQ(frame.rgb[3], 170);
    EXPECT_EQ(frame.rgb[4], 0);
    EXPECT_EQ(frame.rgb[5], 0);
  });
}

TEST(Chips, AModeSetPutsBanksAndStartBitsBackToZero) {
  OnEveryAdapter([](Adapter) {
    if (!ChipKind(fastgraf::chipset)) return;
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g320x200));
    fastgraf::SetBank(3);
    fastgraf::SetVStart(StartFor(fastgraf::chipset));
    ASSERT_NE(pc::vga::display_start(), 0u);
    ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g320x200));
    EXPECT_EQ(pc::vga::display_start(), 0u);
    // No bank selected since the mode set: the window shows bank 0.
    fastgraf::VideoWindow()[7] = 0x99;
    EXPECT_EQ(pc::vga::video_memory()[7], 0x99);
  });
}

TEST(Chips, AMonochromeCrtcAddressMovesTheCrtcPorts) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::et4000));
  EXPECT_EQ(fastgraf::PortIn(fastgraf::misc_read_port) & 1, 1);
  fastgraf::WriteIndexed(0x3D4, 0x0C, 0x12);
  EXPECT_EQ(fastgraf::ReadIndexed(0x3D4, 0x0C), 0x12);
  EXPECT_EQ(fastgraf::PortIn(0x3B5), 0xFF);
  fastgraf::PortOut(0x3C2, 0x62);
  EXPECT_EQ(fastgraf::PortIn(0x3D5), 0xFF);
  EXPECT_EQ(fastgraf::ReadIndexed(0x3B4, 0x0C), 0x12);
  // The driver's probes follow the register's choice.
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(fastgraf::crtcport, 0x3B4);
  EXPECT_EQ(fastgraf::chipname, "Tseng ET4000");
  EXPECT_EQ(fastgraf::videomemory, 1024);
}

// The S3's bank switch unlocks and enables its bank register every time, so
// a switch still lands after something else locked the registers again.
TEST(Chips, AnS3BankSwitchUnlocksEachTime) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::s3));
  ASSERT_TRUE(m.Start());
  ASSERT_EQ(fastgraf::chipset, fastgraf::chipset_s3);
  ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
  fastgraf::SetBank(1);
  fastgraf::WriteIndexed(fastgraf::colour_crtc_port, 0x38, 0x00);  // locked
  fastgraf::SetBank(2);
  fastgraf::VideoWindow()[9] = 0x5A;
  EXPECT_EQ(pc::vga::video_memory()[2 * 65536 + 9], 0x5A);
  EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::colour_crtc_port, 0x38), 0x48);
}

TEST(Chips, PortsNoDeviceAnswersReadFF) {
  pc::testing::Booted pc(headless(Adapter::vga));
  for (uint16_t port : {0x0000, 0x0060, 0x03BF, 0x03CD, 0x03D8, 0x03DE, 0x03DF, 0x03E0, 0xFFFF})
    EXPECT_EQ(fastgraf::PortIn(port), 0xFF) << port;
  for (uint8_t index : {0x06, 0x0B, 0x0E, 0x10, 0x1E})
    EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::seq_port, index), 0xFF) << int(index);
  for (uint8_t index : {0x1B, 0x1E, 0x29, 0x33, 0x35, 0x38})
    EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::colour_crtc_port, index), 0xFF) << int(index);
}

}  // namespace
