// The emulated chips as the driver programs them: its bank select puts a
// byte of the window where the bank says, its display start shows that
// byte at the top left, a mode set puts banks and start bits back to zero,
// and the CRTC answers where the miscellaneous register puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The bank registers as the ports show them, and where the window is: the
// index registers, then the indexed registers in `reads`, the indexes put
// back after.
struct BankRegisters {
  std::vector<uint8_t> values;
  intptr_t window;
  bool operator==(const BankRegisters&) const = default;
};

struct IndexedRead {
  uint16_t port;
  uint8_t index;
};

BankRegisters ReadBankRegisters(const std::vector<IndexedRead>& reads) {
  const uint8_t seq = fastgraf::PortIn(fastgraf::seq_port);
  const uint8_t crtc = fastgraf::PortIn(fastgraf::colour_crtc_port);
  BankRegisters r{{seq, crtc}, fastgraf::VideoWindow() - pc::vga::video_memory()};
  for (const IndexedRead& read : reads)
    r.values.push_back(fastgraf::ReadIndexed(read.port, read.index));
  fastgraf::PortOut(fastgraf::seq_port, seq);
  fastgraf::PortOut(fastgraf::colour_crtc_port, crtc);
  return r;
}

std::string Show(const BankRegisters& r) {
  std::string s;
  for (uint8_t v : r.values) s += std::to_string(v) + " ";
  return s + "window " + std::to_string(r.window);
}

// The whole sequence on every switch: S3 unlock, enable, bank bits;
// Trident new definitions, bank bits.
void PlainBank(uint16_t bank) {
  if (bank == fastgraf::curbank) return;
  fastgraf::curbank = bank;
  if (fastgraf::bankkind == fastgraf::chipset_s3) {
    fastgraf::WriteIndexed(fastgraf::colour_crtc_port, 0x38, 0x48);
    fastgraf::ModifyIndexed(fastgraf::colour_crtc_port, 0x31, 0x01, 0x01);
    fastgraf::ModifyIndexed(fastgraf::colour_crtc_port, 0x35, 0x0F, uint8_t(bank));
  } else {
    fastgraf::WriteIndexed(fastgraf::seq_port, 0x0B, 0);
    fastgraf::ReadIndexed(fastgraf::seq_port, 0x0B);
    fastgraf::ModifyIndexed(fastgraf::seq_port, 0x0E, 0x0F, uint8_t(bank ^ 2));
  }
}

// The driver writes only the bank bits once the first switch of a mode has
// unlocked and enabled the S3's bank register, or put the Trident's in its
// new definition: after every step of switches, display starts, mode sets
// and returns to text, the registers and the window are those the whole
// sequence leaves, the held bits beside the bank bits among them.
TEST(Chips, AShortBankSwitchLeavesTheRegistersAsTheWholeSequence) {
  struct Chip {
    Adapter adapter;
    IndexedRead held;  // the bank register, read first; given held bits A0h
    std::vector<IndexedRead> reads;
  };
  const uint16_t crtc = fastgraf::colour_crtc_port, seq = fastgraf::seq_port;
  const Chip chips[] = {
      {Adapter::s3, {crtc, 0x35}, {{crtc, 0x35}, {crtc, 0x31}, {crtc, 0x38}}},
      {Adapter::s3_911, {crtc, 0x35}, {{crtc, 0x35}, {crtc, 0x31}, {crtc, 0x38}}},
      {Adapter::trident8900, {seq, 0x0E}, {{seq, 0x0E}, {crtc, 0x1E}}},
      {Adapter::trident8800cs, {seq, 0x0E}, {{seq, 0x0E}, {crtc, 0x1E}}},
      {Adapter::trident9000, {seq, 0x0E}, {{seq, 0x0E}, {crtc, 0x1E}}},
  };
  enum Kind { bank, start, mode, text, text_then_mode };
  struct Step {
    Kind kind;
    uint32_t n;
  };
  const Step steps[] = {
      {bank, 3}, {bank, 3},        {bank, 0},           {start, 0xC0504}, {bank, 15},
      {bank, 1}, {start, 0x40000}, {bank, 1},           {bank, 2},        {mode, 0},
      {bank, 1}, {bank, 2},        {start, 0x40000},    {bank, 7},        {text_then_mode, 0},
      {bank, 7}, {bank, 4},        {text_then_mode, 0}, {bank, 0},        {text, 0},
      {bank, 5}, {bank, 6}};
  for (const Chip& chip : chips) {
    SCOPED_TRACE(pc::adapter_name(chip.adapter));
    std::vector<BankRegisters> traces[2];
    for (int plain = 0; plain < 2; ++plain) {
      fgtest::VesaEnv no_vesa(nullptr);
      DriverPc m(headless(chip.adapter));
      ASSERT_TRUE(m.Start());
      ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480));
      // Held bits the switches must keep.
      fastgraf::WriteIndexed(crtc, 0x38, 0x48);
      fastgraf::WriteIndexed(chip.held.port, chip.held.index, 0xA0);
      for (const Step& step : steps) {
        switch (step.kind) {
          case bank:
            if (plain) PlainBank(uint16_t(step.n));
            else fastgraf::SetBank(uint16_t(step.n));
            break;
          case start: fastgraf::SetVStart(step.n); break;
          case mode: ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g640x480)); break;
          case text: fastgraf::CloseGraph(); break;
          case text_then_mode:
            fastgraf::CloseGraph();
            ASSERT_TRUE(fastgraf::InitGraph(fastgraf::g800x600));
            break;
        }
        traces[plain].push_back(ReadBankRegisters(chip.reads));
      }
    }
    ASSERT_EQ(traces[0].size(), traces[1].size());
    for (size_t k = 0; k < traces[0].size(); ++k)
      EXPECT_EQ(traces[0][k], traces[1][k])
          << "step " << k << ": driver " << Show(traces[0][k]) << ", plain " << Show(traces[1][k]);
    EXPECT_EQ(traces[0][4].values[2] & 0xF0, 0xA0);  // the held bits kept under bank 15
  }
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
