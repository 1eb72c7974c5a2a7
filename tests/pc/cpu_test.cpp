/*
 * Loads a flags word on a machine booted with a chosen processor and reads it back, checking how
 * bits 12-15 tell the processors apart and that a new boot clears them.
 */
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/testing/test_host.h"

namespace {

struct FlagsCase {
  pc::Cpu cpu;
  uint16_t loaded;
  uint16_t high_bits_read;  // bits 12-15 read back
};

TEST(CpuFlags, HighBitsAnswerPerProcessor) {
  // The 386 returns the high bits as loaded, the 286 clears them, and the 8086 sets them whatever
  // was loaded.
  const FlagsCase cases[] = {
      {pc::Cpu::i386, 0x0000, 0x0000},  {pc::Cpu::i386, 0x7000, 0x7000},
      {pc::Cpu::i386, 0xF000, 0xF000},  {pc::Cpu::i386, 0x3000, 0x3000},
      {pc::Cpu::i286, 0x0000, 0x0000},  {pc::Cpu::i286, 0x7000, 0x0000},
      {pc::Cpu::i286, 0xF0FF, 0x0000},  {pc::Cpu::i8086, 0x0000, 0xF000},
      {pc::Cpu::i8086, 0x7000, 0xF000}, {pc::Cpu::i8086, 0x0FFF, 0xF000},
  };
  for (const FlagsCase& c : cases) {
    pc::Settings s;
    s.cpu = c.cpu;
    pc::testing::Booted machine(s);
    pc::cpu::write_flags(c.loaded);
    const uint16_t read = pc::cpu::read_flags();
    EXPECT_EQ(read & 0xF000, c.high_bits_read) << int(c.cpu) << " loaded " << c.loaded;
    // The low bits are kept as loaded on every processor (bit 1 always set).
    EXPECT_EQ(read & 0x0FFD, c.loaded & 0x0FFD);
    // The mask 0x0FFD above leaves out bit 1, because it reads as set even when loaded as 0.
    EXPECT_TRUE(read & 0x0002);
  }
}

TEST(CpuFlags, BootStartsFresh) {
  pc::Settings s;
  {
    pc::testing::Booted machine(s);
    pc::cpu::write_flags(0x7000);
  }
  pc::testing::Booted machine(s);
  EXPECT_EQ(pc::cpu::read_flags() & 0xF000, 0);
}

}  // namespace
