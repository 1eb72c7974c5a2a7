/*
 * Keeps waiting keystrokes in a fixed ring, first in, first out, where pop reads through peek
 * before it drops the entry.
 */
#include "pc/keyboard.h"

#include "pc/devices.h"
#include "pc/machine.h"

namespace pc::keyboard {

namespace {

struct Keystroke {
  uint8_t character;
  uint8_t scan;
};

// A ring as the BIOS keeps it: `head` is the oldest keystroke.
Keystroke ring[capacity];
int head = 0;
int count = 0;

}  // namespace

void power_on() { clear(); }

bool push(uint8_t character, uint8_t scan) {
  if (count == capacity) {
    host().beep();
    return false;
  }
  // With head 13 and count 4 the slot is 17 % 15 = 2, so a new keystroke wraps round and none is
  // moved.
  ring[(head + count) % capacity] = {character, scan};
  ++count;
  return true;
}

bool peek(uint8_t& character, uint8_t& scan) {
  if (count == 0) return false;
  character = ring[head].character;
  scan = ring[head].scan;
  return true;
}

bool pop(uint8_t& character, uint8_t& scan) {
  if (!peek(character, scan)) return false;
  head = (head + 1) % capacity;
  --count;
  return true;
}

int waiting() { return count; }

void clear() {
  head = 0;
  count = 0;
}

}  // namespace pc::keyboard
