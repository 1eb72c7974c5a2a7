// The five resolutions per adapter kind, mode setting through a chip's own
// BIOS modes or the VESA BIOS, and the geometry the primitives work with.
#include <bit>
#include <string>

#include "fastgraf/driver.h"
#include "fastgraf/hw/bios.h"
#include "fastgraf/hw/ports.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace fastgraf {

uint16_t numpages = 0;
uint16_t curmode = 0;

// largest x, largest y, bits, banks per page, then the mode number for
// VESA, Cirrus, Trident (2), Trident (3), ET3000, ET4000, Oak, S3,
// Paradise, none. S3 entries of 100h and above go through the VESA BIOS.
const ModeRow modetable[5] = {
    {319, 199, 8, 1, {0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13}},
    {639, 399, 8, 4, {0x100, -1, 0x5C, 0x5C, -1, 0x2F, -1, -1, 0x5E, -1}},
    {639, 479, 8, 5, {0x101, 0x5F, 0x5D, 0x5D, 0x2E, 0x2E, 0x53, 0x101, 0x5F, -1}},
    {799, 599, 8, 8, {0x103, 0x5C, 0x5E, 0x5E, 0x30, 0x30, 0x54, 0x103, 0x5C, -1}},
    {1023, 767, 8, 12, {0x105, 0x60, -1, 0x62, -1, 0x38, 0x59, 0x105, 0x60, -1}},
};

bool VesaModeInfo(uint16_t number, uint8_t* buffer256) {
  return VesaCallModeInfo(number, buffer256);
}

bool VesaSetMode(uint16_t number) { return VesaCallSetMode(number); }

void InstallChipset(uint8_t kind) {
  bankkind = kind;
  curbank = no_bank;
}

void CloseGraph() { BiosSetMode(3); }

namespace {

// A mode the chip's BIOS sets, with the extension registers the driver's
// bank and start sequences rely on.
bool SetChipsetMode(int16_t number) {
  if (number == -1) return false;
  BiosSetMode(uint8_t(number));
  bytesperline = uint16_t(xmax + 1);
  if (chipset == chipset_et3000) ModifyIndexed(seq_port, 0x04, 0x02, 0x02);
  if (chipset == chipset_paradise) {
    ModifyIndexed(gc_port, 0x0F, 0x17, 0x05);  // unlock the PR registers
    WriteIndexed(crtcport, 0x29, 0x85);
    ModifyIndexed(gc_port, 0x0B, 0x08, 0x00);  // single bank register
    ModifyIndexed(crtcport, 0x2F, 0x62, 0x00);
  }
  return true;
}

bool SetVesaMode(uint16_t number) {
  uint8_t info[256] = {};
  if (!VesaModeInfo(number, info)) return false;
  const bool result = VesaSetMode(number);
  bytesperline = InfoWord(info, vesa_bytesperline_at);
  const uint16_t granularity = InfoWord(info, vesa_granularity_at);
  if (std::popcount(granularity) != 1) {
    CloseGraph();
    pc::console::writeln_std("odd VESA memory granularity: " + std::to_string(granularity) + "K");
    pc::exit_program(0);
  }
  granshift = uint16_t(std::countr_zero(granularity));
  winfunc = InfoFarPointer(info, vesa_winfunc_at);
  InstallChipset(chipset);
  return result;
}

}  // namespace

bool InitGraph(uint16_t mode) {
  if (mode > g1024x768) return false;
  const ModeRow& row = modetable[mode];
  curmode = mode;
  xmax = row.maxx;
  ymax = row.maxy;
  const int16_t n = row.number[chipset <= chipset_none ? chipset : chipset_none];
  const bool result =
      chipset != chipset_vesa && n < 256 ? SetChipsetMode(n) : SetVesaMode(uint16_t(n));
  // A mode set puts the chip's bank registers back to 0, so no bank is
  // known to be selected any more.
  curbank = no_bank;
  SetClip(0, 0, int16_t(xmax), int16_t(ymax));
  init_pfill(uint16_t(xmax + 1), uint16_t(ymax + 1));
  pagebanks = row.banks;
  numpages = uint16_t((videomemory / 64) / pagebanks);
  activepage = 0;
  SetActivePage(0);
  return result;
}

}  // namespace fastgraf
