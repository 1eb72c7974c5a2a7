// Adapter detection at start-up: which super-VGA chipset (or VESA BIOS)
// drives the display and how much video memory it has, and the report.
#include <string>

#include "fastgraf/driver.h"
#include "fastgraf/hw/bios.h"
#include "fastgraf/hw/ports.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/machine.h"

namespace fastgraf {

uint8_t chipset = chipset_vesa;
uint16_t crtcport = 0x3D4;
uint16_t videomemory = 256;
std::string chipname = "unknown!";

// Kinds whose routines were never tried on the real chip get a warning.
const uint8_t tested[10] = {1, 1, 0, 1, 0, 1, 0, 1, 1, 1};

// The bits under `mask` must read back as written, cleared and then set;
// the register keeps its value.
bool TestPortBits(uint16_t port, uint8_t mask) {
  const uint8_t old = PortIn(port);
  PortOut(port, uint8_t(old & ~mask));
  const uint8_t cleared = PortIn(port) & mask;
  PortOut(port, uint8_t(old | mask));
  const uint8_t set = PortIn(port) & mask;
  PortOut(port, old);
  return cleared == 0 && set == mask;
}

bool TestIndexedBits(uint16_t port, uint8_t index, uint8_t mask) {
  const uint8_t old = ReadIndexed(port, index);
  WriteIndexed(port, index, uint8_t(old & ~mask));
  const uint8_t cleared = ReadIndexed(port, index) & mask;
  WriteIndexed(port, index, uint8_t(old | mask));
  const uint8_t set = ReadIndexed(port, index) & mask;
  WriteIndexed(port, index, old);
  return cleared == 0 && set == mask;
}

bool TestIndexed(uint16_t port, uint8_t index) { return TestIndexedBits(port, index, 0xFF); }

// Sequencer 06h unlocks the extensions when 12h is written; 1Eh and CRTC
// 1Bh then take every bit. Sequencer 0Fh bits 3-4 tell the memory.
bool DetectCirrus() {
  const uint8_t old = ReadIndexed(seq_port, 0x06);
  WriteIndexed(seq_port, 0x06, 0x12);
  if (!(ReadIndexed(seq_port, 0x06) == 0x12 && TestIndexedBits(seq_port, 0x1E, 0x3F) &&
        TestIndexedBits(crtcport, 0x1B, 0xFF))) {
    WriteIndexed(seq_port, 0x06, old);
    return false;
  }
  chipset = chipset_cirrus;
  chipname = "Cirrus 54xx";
  switch ((ReadIndexed(seq_port, 0x0F) >> 3) & 3) {
    case 1: videomemory = 512; break;
    case 2: videomemory = 1024; break;
    default: break;
  }
  return true;
}

// Oak registers sit at 3DEh (index) and 3DFh (data); 0Dh bits 6-7 tell the
// memory, 11h is the bank register the OTI-067/077 have, 0Bh the revision.
bool DetectOak() {
  if (!TestIndexedBits(0x3DE, 0x0D, 0x38)) return false;
  chipset = chipset_oak;
  chipname = "Oak OTI037c";
  if (TestIndexed(0x3DE, 0x11))
    chipname = ReadIndexed(0x3DE, 0x0B) == 5 ? "Oak OTI-077" : "Oak OTI-067";
  switch (ReadIndexed(0x3DE, 0x0D) >> 6) {
    case 2: videomemory = 512; break;
    case 1:
    case 3: videomemory = 1024; break;
    default: break;
  }
  return true;
}

// CRTC 35h answers only while CRTC 38h holds the unlock value 48h. CRTC 30h
// is the chip id, CRTC 41h bit 4 the 1 MB flag.
bool DetectS3() {
  WriteIndexed(crtcport, 0x38, 0x00);
  if (TestIndexedBits(crtcport, 0x35, 0x0F)) return false;
  WriteIndexed(crtcport, 0x38, 0x48);
  if (!TestIndexedBits(crtcport, 0x35, 0x0F)) return false;
  chipset = chipset_s3;
  chipname = "S3 ";
  switch (ReadIndexed(crtcport, 0x30)) {
    case 0x81: chipname += "86c911"; break;
    case 0x82: chipname += "86c911A"; break;
    default: break;
  }
  videomemory = (ReadIndexed(crtcport, 0x41) & 0x10) ? 1024 : 512;
  return true;
}

// Writing sequencer 0Bh selects the old register set; reading it gives the
// version and selects the new one, in which 0Eh reads back with bit 1
// inverted. CRTC 1Fh tells the memory.
bool DetectTrident() {
  WriteIndexed(seq_port, 0x0B, 0x00);
  const uint8_t version = PortIn(seq_port + 1);
  const uint8_t old = ReadIndexed(seq_port, 0x0E);
  PortOut(seq_port + 1, 0x00);
  const uint8_t readback = PortIn(seq_port + 1);
  PortOut(seq_port + 1, old);
  if ((readback & 0x0F) != 2) return false;
  switch (version) {
    case 0x01: chipname = "Trident TR8800BR"; break;
    case 0x02: chipname = "Trident TR8800CS"; break;
    case 0x03: chipname = "Trident TR8900"; break;
    case 0x13: chipname = "Trident TR8900C"; break;
    case 0x23: chipname = "Trident TR9000"; break;
    case 0x83: chipname = "Trident LX9200"; break;
    case 0x93: chipname = "Trident LCD9100"; break;
    default: break;
  }
  if ((version & 0x0F) == 2) chipset = chipset_trident8800;
  if ((version & 0x0F) == 3) chipset = chipset_trident8900;
  const uint8_t dram = ReadIndexed(crtcport, 0x1F);
  if (version >= 3) videomemory = uint16_t(256 * ((dram & 3) + 1));
  else if (dram & 0x02) videomemory = 512;
  return true;
}

// 3BFh := 03h and 3D8h := A0h unlock the Tseng extensions; the segment
// select 3CDh then holds its bits. Only the ET4000 has CRTC 33h; its
// CRTC 37h tells the memory.
bool DetectTseng() {
  PortOut(0x3BF, 0x03);
  PortOut(0x3D8, 0xA0);
  if (TestPortBits(0x3CD, 0x3F)) chipname = "Tseng ";
  else if (TestPortBits(0x3CD, 0x1F)) chipname = "strange Tseng ";
  else return false;
  if (TestIndexedBits(crtcport, 0x33, 0x0F)) {
    chipset = chipset_et4000;
    chipname += "ET4000";
    switch (ReadIndexed(crtcport, 0x37) & 0x0B) {
      case 0x03:
      case 0x09: videomemory = 256; break;
      case 0x0A: videomemory = 512; break;
      case 0x0B: videomemory = 1024; break;
      default: break;
    }
  } else {
    chipset = chipset_et3000;
    chipname += "ET3000";
    videomemory = 512;
  }
  return true;
}

// Graphics 0Fh locks the PR registers (05h unlocks); graphics 09h (the bank)
// answers only when unlocked. CRTC 29h unlocks the PR10+ registers that a
// Western Digital has; sequencer 06h := 48h its extended sequencer.
// Graphics 0Bh bits 6-7 tell the memory.
bool DetectParadise() {
  const uint8_t old0f = ReadIndexed(gc_port, 0x0F);
  ModifyIndexed(gc_port, 0x0F, 0x17, 0x00);
  bool found = !TestIndexedBits(gc_port, 0x09, 0x7F);
  if (found) {
    WriteIndexed(gc_port, 0x0F, 0x05);
    found = TestIndexedBits(gc_port, 0x09, 0x7F);
  }
  if (found) {
    chipset = chipset_paradise;
    const uint8_t old29 = ReadIndexed(crtcport, 0x29);
    ModifyIndexed(crtcport, 0x29, 0x8F, 0x85);
    if (!TestIndexed(crtcport, 0x2B)) {
      chipname = "Paradise PVGA1A";
    } else {
      chipname = "Western Digital";
      const uint8_t old06 = ReadIndexed(seq_port, 0x06);
      WriteIndexed(seq_port, 0x06, 0x48);
      std::string model;
      if (!TestIndexedBits(seq_port, 0x07, 0xF0)) {
        model = "WD90C00";
      } else if (!TestIndexed(seq_port, 0x10)) {
        model = "WD90C2x";
        WriteIndexed(crtcport, 0x34, 0xA6);
        if (ReadIndexed(crtcport, 0x32) & 0x20) WriteIndexed(crtcport, 0x34, 0x00);
      } else if (TestIndexedBits(seq_port, 0x14, 0x0F)) {
        model = ReadIndexed(crtcport, 0x37) == 0x31 ? "WD90C31" : "WD90C30";
      } else {
        model = TestIndexedBits(seq_port, 0x10, 0x04) ? "WD90C11" : "WD90C10";
      }
      chipname += " " + model;
      WriteIndexed(seq_port, 0x06, old06);
    }
    switch (ReadIndexed(gc_port, 0x0B) >> 6) {
      case 2: videomemory = 512; break;
      case 3: videomemory = 1024; break;
      default: break;
    }
    WriteIndexed(crtcport, 0x29, old29);
  }
  WriteIndexed(gc_port, 0x0F, old0f);
  return found;
}

bool DetectVesa() {
  uint8_t info[256] = {};
  if (!VesaInfo(info)) return false;
  chipset = chipset_vesa;
  chipname = "VESA";
  // The BIOS says how much memory it has (in 64 KB blocks at offset 18);
  // taking 1024 KB on trust would put pages into memory a smaller board
  // does not have. A BIOS that reports nothing is taken to have 1024 KB.
  const uint16_t blocks = uint16_t(info[18] | info[19] << 8);
  videomemory = blocks != 0 && blocks < 1024 ? uint16_t(blocks * 64) : 1024;
  return true;
}

void DetectAdapter() {
  crtcport = (PortIn(misc_read_port) & 1) ? 0x3D4 : 0x3B4;
  chipname = "unknown!";
  if (!pc::dos::getenv("VESA").empty()) {
    if (!DetectVesa()) {
      pc::console::writeln_std(
          "VESA is forced by environment variable but no VESA driver can be found!");
      pc::exit_program(0);
    }
  } else if (!(DetectCirrus() || DetectOak() || DetectS3() || DetectTrident() || DetectTseng() ||
               DetectParadise() || DetectVesa())) {
    chipset = chipset_none;
  }
  CloseGraph();
  std::string report = "VGA autodetection: " + chipname;
  if (chipset != chipset_vesa) report += " with " + std::to_string(videomemory) + "K";
  pc::console::writeln_std(report);
  if (chipset == chipset_none) {
    pc::console::writeln_std("chipset not supported, sorry! Try using a VESA driver.");
    pc::exit_program(0);
  }
  if (tested[chipset] == 0) {
    pc::console::writeln_std("warning - graphic routines for this chipset have not been");
    pc::console::writeln_std("          tested at all - proceed at own risk");
    pc::console::writeln_std("          (force VESA by SET VESA=ON and load a VESA driver");
    pc::console::writeln_std("           if it doesn't work)");
    pc::console::readkey();
  }
}

// The module's start-up. Every value starts as at program start, so that
// a second machine (the tests boot one per case) begins afresh.
void init_driver() {
  chipset = chipset_vesa;
  crtcport = 0x3D4;
  numpages = 0;
  curmode = 0;
  xmax = ymax = bytesperline = pagebanks = 0;
  granshift = 0;
  winfunc = 0;
  firstbank = 0;
  videomemory = 256;
  DetectAdapter();
  InstallChipset(chipset);
  activepage = 0;
}

}  // namespace fastgraf
