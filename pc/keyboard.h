// The BIOS keyboard buffer: keystrokes as (character, scan code) pairs.
#pragma once

#include <cstdint>

namespace pc::keyboard {

constexpr int capacity = 15;  // a further keystroke is dropped with a beep

// Front ends: put one keystroke into the buffer. False (and a beep) when full.
// An extended key has character 0 and its scan code.
bool push(uint8_t character, uint8_t scan);

// The console: take the oldest keystroke (false when none waits), or look
// at it without taking it.
bool pop(uint8_t& character, uint8_t& scan);
bool peek(uint8_t& character, uint8_t& scan);

// Number of keystrokes waiting (tests).
int waiting();
// Empties the buffer.
void clear();

}  // namespace pc::keyboard
