// The state through which the menu, the status lines and the viewing loop
// coordinate, and the sprites and palette loaded at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "fastgraf/fastgraf.h"

namespace state {

// The values a handler that has finished with a key leaves in `taste`, so
// that the menu loop, which keeps the old value while no key waits, does
// not act on it again.
constexpr uint8_t key_neutral = 'Z';
constexpr uint8_t key_none = 255;
constexpr int maxblob = 28;

extern uint8_t taste;  // "key": the key being handled, kept while no new key waits
extern bool news;      // the menu's screens must be drawn anew
extern std::string fname;
extern std::string mypath;
extern fastgraf::PBitMap blob[maxblob + 1];  // 1..28
extern fastgraf::TPalette palette;

}  // namespace state
