// The driver's own state, shared by its files (and looked at by its tests).
// The program outside the driver uses fastgraf.h only.
#pragma once

#include <cstdint>
#include <string>

#include "fastgraf/fastgraf.h"

namespace fastgraf {

// Geometry of the current mode (modes.cpp fills it).
extern uint16_t xmax, ymax;
extern uint16_t bytesperline;
extern uint16_t pagebanks;  // 64 KB banks per page
extern uint16_t firstbank;  // first bank of the active page
extern uint16_t curbank;    // bank selected last; no_bank when none is known
constexpr uint16_t no_bank = 0xFFFF;

// What InstallChipset handed to SetBank and SetVStart.
extern uint8_t bankkind;
extern uint16_t granshift;  // VESA window granularity: 2^granshift KB
extern uint32_t winfunc;    // VESA window function, segment:offset

// Detection results beside chipset and videomemory.
extern std::string chipname;
extern const uint8_t tested[10];

struct ModeRow {
  uint16_t maxx, maxy, bits, banks;
  int16_t number[10];  // BIOS mode per adapter kind, -1 when missing
};
extern const ModeRow modetable[5];

// Polygon window (extra.cpp).
extern int16_t pfill_x, pfill_y;  // origin
extern int16_t pfill_width, pfill_height;
constexpr int pfill_lines = 768;
extern uint32_t pfill_line[pfill_lines];  // line offsets, i x width

// Register tests of the probes (detect.cpp).
bool TestPortBits(uint16_t port, uint8_t mask);
bool TestIndexedBits(uint16_t port, uint8_t index, uint8_t mask);
bool TestIndexed(uint16_t port, uint8_t index);
bool DetectCirrus();
bool DetectOak();
bool DetectS3();
bool DetectTrident();
bool DetectTseng();
bool DetectParadise();
bool DetectVesa();

}  // namespace fastgraf
