/*
 * Tests the keyboard buffer from both ends: keystrokes enter by a direct push or through the test
 * host, and leave through the console's readkey. The buffer holds 15 keystrokes, and one that does
 * not fit is dropped with a beep. An extended key takes one place but needs two reads, so the
 * console has to remember the scan code between them.
 */
#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/testing/test_host.h"

namespace {

TEST(Keyboard, FifteenKeystrokesFitAndTheSixteenthBeeps) {
  pc::testing::Booted machine;
  for (int i = 0; i < pc::keyboard::capacity; ++i)
    EXPECT_TRUE(pc::keyboard::push(uint8_t('a' + i), 0));
  EXPECT_EQ(machine.host.beeps, 0);
  EXPECT_FALSE(pc::keyboard::push('z', 0));
  EXPECT_EQ(machine.host.beeps, 1);
  EXPECT_EQ(pc::keyboard::waiting(), 15);
  // The dropped key is lost; the others come out in order.
  std::string read;
  while (pc::keyboard::waiting() > 0) read += char(pc::console::readkey());
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST(Keyboard, RingKeepsOrderAcrossWrapAround) {
  pc::testing::Booted machine;
  std::string read;
  // Forty keys pass through a ring with room for 15, so its positions wrap, yet no more than ten
  // wait at a time and nothing beeps.
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 10; ++i) pc::keyboard::push(uint8_t('0' + i), 0);
    for (int i = 0; i < 10; ++i) read += char(pc::console::readkey());
  }
  EXPECT_EQ(read, std::string("0123456789") + "0123456789" + "0123456789" + "0123456789");
  EXPECT_EQ(machine.host.beeps, 0);
}

TEST(Keyboard, ExtendedKeyReadsAsZeroThenScanCode) {
  pc::testing::Booted machine;
  machine.host.key(0, 72);    // Up
  machine.host.key('x', 45);  // a plain key keeps only its character
  machine.host.key(0, 83);    // Delete
  const uint8_t expected[] = {0, 72, 'x', 0, 83};
  for (uint8_t e : expected) EXPECT_EQ(pc::console::readkey(), e);
}

TEST(Keyboard, KeypressedSeesThePendingScanCode) {
  pc::testing::Booted machine;
  pc::keyboard::push(0, 80);
  EXPECT_TRUE(pc::console::keypressed());
  EXPECT_EQ(pc::console::readkey(), 0);
  EXPECT_TRUE(pc::console::keypressed());  // the scan code still waits
  EXPECT_EQ(pc::console::readkey(), 80);
  EXPECT_FALSE(pc::console::keypressed());
}

TEST(Keyboard, KeypressedDoesNotTakeTheKey) {
  pc::testing::Booted machine;
  machine.host.key('q');
  EXPECT_TRUE(pc::console::keypressed());
  EXPECT_TRUE(pc::console::keypressed());
  // Asking twice has neither removed the key nor added it again.
  EXPECT_EQ(pc::keyboard::waiting(), 1);
  EXPECT_EQ(pc::console::readkey(), 'q');
}

TEST(Keyboard, BurstOfMoreThanFifteenOverflows) {
  pc::testing::Booted machine;
  machine.host.type("abcdefghijklmnopqrst");  // 20 keys at once
  EXPECT_TRUE(pc::console::keypressed());
  EXPECT_EQ(pc::keyboard::waiting(), 15);
  // Of the 20 keys 15 fit, and each of the other five beeps once.
  EXPECT_EQ(machine.host.beeps, 5);
}

}  // namespace
