// The options record: the user's settings, stored byte for byte (534 bytes)
// in kaloskop.cfg.
#pragma once

#include <cstdint>

#include "molecule/shortstring.h"

namespace state {

#pragma pack(push, 1)
struct toptions {
  molecule::ShortString<5> filetype;     // 0: "*.mol" or "*.dat"
  uint8_t ftnum;                         // 6: 1 mol, 2 dat
  molecule::ShortString<8> inputdevice;  // 7
  uint8_t idnum;                         // 16: one of the devices below
  bool bonds;                            // 17
  bool atoms;                            // 18
  bool center;                           // 19
  uint8_t resol;                         // 20: 0..3
  molecule::ShortString<255> molpath;    // 21
  molecule::ShortString<255> datpath;    // 277
  uint8_t speed;                         // 533: step angle in degrees
};
#pragma pack(pop)
static_assert(sizeof(toptions) == 534);

// The input devices `idnum` names. The keys choose only the keyboard or the
// mouse; "wait..." comes only from a stored record, and then nothing polls
// the mouse.
constexpr uint8_t device_keyboard = 1, device_mouse = 2, device_wait = 3;

extern toptions option;
extern uint8_t grafmode;

// The file types `ftnum` names, and their patterns in `extname`.
constexpr uint8_t filetype_mol = 1, filetype_dat = 2;
extern const char* const extname[3];  // 1..2
extern const char* const devname[4];  // 1..3
extern const char* const grafres[4];  // 0..3

void set_option_names();

}  // namespace state
