// The graphics driver's register tests and chip probes, restated on the
// test side and driven through the emulated ports, so that each chip can be
// shown to answer its own probe and to fail every other one.
#pragma once

#include <cstdint>
#include <string>

#include "pc/bios.h"
#include "pc/ports.h"
#include "pc/settings.h"
#include "pc/testing/test_host.h"

namespace vga_probe {

inline pc::Settings settings_for(pc::Adapter a, uint16_t kb = 1024, uint16_t gran = 64) {
  return pc::testing::headless(a, kb, gran);
}

// The probes overwrite the fields they can decide and leave the rest, so a memory code without a
// case of its own keeps 256. No probe resets the fields, so a run needs a fresh Result.
struct Result {
  int kind = 0;
  std::string name = "unknown!";
  uint16_t memory_kb = 256;
};

// Bit 0 of the VGA's miscellaneous output register, read at 0x3CC, tells whether the CRTC answers
// at the colour address 0x3D4 or the monochrome one 0x3B4.
inline uint16_t crtc_port() { return (pc::port_in(0x3CC) & 1) ? 0x3D4 : 0x3B4; }

// Leaves the index selected, so a plain access to port + 1 afterwards reaches the same register;
// detect_trident relies on this.
inline uint8_t read_indexed(uint16_t port, uint8_t index) {
  pc::port_out(port, index);
  return pc::port_in(uint16_t(port + 1));
}
inline void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
  pc::port_out(port, index);
  pc::port_out(uint16_t(port + 1), value);
}
// Bits outside the mask keep their value, and value is masked too, so a caller may pass one that
// is too wide: old 0xA5 with mask 0x0F and value 0x17 gives 0xA7.
inline void modify_indexed(uint16_t port, uint8_t index, uint8_t mask, uint8_t value) {
  write_indexed(port, index, uint8_t((read_indexed(port, index) & ~mask) | (value & mask)));
}

// Writes the masked bits as zeros, then as ones, and reads them back each time. Both readings are
// needed: a bit stuck at either level passes one of them. The old value goes back before the
// result is returned.
inline bool test_port_bits(uint16_t port, uint8_t mask) {
  const uint8_t old = pc::port_in(port);
  pc::port_out(port, uint8_t(old & ~mask));
  const uint8_t cleared = pc::port_in(port) & mask;
  pc::port_out(port, uint8_t(old | mask));
  const uint8_t set = pc::port_in(port) & mask;
  pc::port_out(port, old);
  return cleared == 0 && set == mask;
}

inline bool test_indexed_bits(uint16_t port, uint8_t index, uint8_t mask) {
  const uint8_t old = read_indexed(port, index);
  write_indexed(port, index, uint8_t(old & ~mask));
  const uint8_t cleared = read_indexed(port, index) & mask;
  write_indexed(port, index, uint8_t(old | mask));
  const uint8_t set = read_indexed(port, index) & mask;
  write_indexed(port, index, old);
  return cleared == 0 && set == mask;
}
inline bool test_indexed(uint16_t port, uint8_t index) { return test_indexed_bits(port, index, 0xFF); }

// The value 0x12 must read back from sequencer index 0x06 before the other two registers are
// tried. A failed probe puts the old value back; a successful one leaves 0x12 in place.
inline bool detect_cirrus(Result& r) {
  const uint16_t crtc = crtc_port();
  const uint8_t old = read_indexed(0x3C4, 0x06);
  write_indexed(0x3C4, 0x06, 0x12);
  if (!(read_indexed(0x3C4, 0x06) == 0x12 && test_indexed_bits(0x3C4, 0x1E, 0x3F) &&
        test_indexed_bits(crtc, 0x1B, 0xFF))) {
    write_indexed(0x3C4, 0x06, old);
    return false;
  }
  r.kind = 1;
  r.name = "Cirrus 54xx";
  // Bits 3 and 4 hold the memory code: 0x08 gives 1 and 512, 0x10 gives 2 and 1024; codes 0 and 3
  // keep the default.
  const uint8_t bits = (read_indexed(0x3C4, 0x0F) >> 3) & 3;
  if (bits == 1) r.memory_kb = 512;
  if (bits == 2) r.memory_kb = 1024;
  return true;
}

inline bool detect_oak(Result& r) {
  if (!test_indexed_bits(0x3DE, 0x0D, 0x38)) return false;
  r.kind = 6;
  r.name = "Oak OTI037c";
  // An index 0x11 that holds all eight bits separates the two later chips from the OTI037c; index
  // 0x0B then tells those two apart.
  if (test_indexed(0x3DE, 0x11)) r.name = read_indexed(0x3DE, 0x0B) == 5 ? "Oak OTI-077" : "Oak OTI-067";
  const uint8_t bits = read_indexed(0x3DE, 0x0D) >> 6;
  if (bits == 2) r.memory_kb = 512;
  if (bits == 1 || bits == 3) r.memory_kb = 1024;
  return true;
}

// Index 0x38 acts as a lock on 0x35: its low four bits must refuse writes under 0x00 and take them
// under 0x48. Without the first half, any chip with a writable register at 0x35 would pass. On
// success the lock stays open.
inline bool detect_s3(Result& r) {
  const uint16_t crtc = crtc_port();
  write_indexed(crtc, 0x38, 0x00);
  if (test_indexed_bits(crtc, 0x35, 0x0F)) return false;
  write_indexed(crtc, 0x38, 0x48);
  if (!test_indexed_bits(crtc, 0x35, 0x0F)) return false;
  r.kind = 7;
  r.name = "S3 ";
  const uint8_t id = read_indexed(crtc, 0x30);
  if (id == 0x81) r.name += "86c911";
  if (id == 0x82) r.name += "86c911A";
  r.memory_kb = (read_indexed(crtc, 0x41) & 0x10) ? 1024 : 512;
  return true;
}

inline bool detect_trident(Result& r) {
  const uint16_t crtc = crtc_port();
  write_indexed(0x3C4, 0x0B, 0x00);
  // Index 0x0B is still selected from the write before, so this reads the chip's version, which
  // picks the name, the kind and the way the memory size is read.
  const uint8_t v = pc::port_in(0x3C5);
  const uint8_t old = read_indexed(0x3C4, 0x0E);
  pc::port_out(0x3C5, 0x00);
  const uint8_t low = pc::port_in(0x3C5) & 0x0F;
  pc::port_out(0x3C5, old);
  // An ordinary register would return the 0 just written. Reading 2 shows that the chip flips bit
  // 1 on the way in, which is why set_bank writes bank ^ 2.
  if (low != 2) return false;
  switch (v) {
    case 0x01: r.name = "Trident TR8800BR"; break;
    case 0x02: r.name = "Trident TR8800CS"; break;
    case 0x03: r.name = "Trident TR8900"; break;
    case 0x13: r.name = "Trident TR8900C"; break;
    case 0x23: r.name = "Trident TR9000"; break;
    case 0x83: r.name = "Trident LX9200"; break;
    case 0x93: r.name = "Trident LCD9100"; break;
    default: break;
  }
  if ((v & 0x0F) == 2) r.kind = 2;
  if ((v & 0x0F) == 3) r.kind = 3;
  const uint8_t config = read_indexed(crtc, 0x1F);
  // From version 3 on, two bits count blocks of 256: config 1 gives 512 and 3 gives 1024. Below
  // that, bit 1 alone chooses between 512 and the default.
  if (v >= 3) {
    r.memory_kb = uint16_t(((config & 3) + 1) * 256);
  } else if (config & 2) {
    r.memory_kb = 512;
  }
  return true;
}

inline bool detect_tseng(Result& r) {
  const uint16_t crtc = crtc_port();
  pc::port_out(0x3BF, 0x03);
  pc::port_out(0x3D8, 0xA0);
  // The wider mask has to be tried first: a register that holds all of 0x3F also holds 0x1F, so in
  // the other order every match would be called strange.
  if (test_port_bits(0x3CD, 0x3F)) {
    r.name = "Tseng ";
  } else if (test_port_bits(0x3CD, 0x1F)) {
    r.name = "strange Tseng ";
  } else {
    return false;
  }
  if (test_indexed_bits(crtc, 0x33, 0x0F)) {
    r.kind = 5;
    r.name += "ET4000";
    // The mask drops bit 2, so 0x0F counts as 0x0B and gives 1024. Values not listed keep the
    // default.
    switch (read_indexed(crtc, 0x37) & 0x0B) {
      case 0x03:
      case 0x09: r.memory_kb = 256; break;
      case 0x0A: r.memory_kb = 512; break;
      case 0x0B: r.memory_kb = 1024; break;
      default: break;
    }
  } else {
    r.kind = 4;
    r.name += "ET3000";
    r.memory_kb = 512;
  }
  return true;
}

// Works like the S3 probe: with the lock bits at index 0x0F cleared, index 0x09 must refuse
// writes, and with 0x05 there it must accept them. The value found at 0x0F is put back whether or
// not the probe succeeds.
inline bool detect_paradise(Result& r) {
  const uint16_t crtc = crtc_port();
  const uint8_t old_gc0f = read_indexed(0x3CE, 0x0F);
  bool found = false;
  modify_indexed(0x3CE, 0x0F, 0x17, 0x00);
  if (!test_indexed_bits(0x3CE, 0x09, 0x7F)) {
    write_indexed(0x3CE, 0x0F, 0x05);
    found = test_indexed_bits(0x3CE, 0x09, 0x7F);
  }
  if (found) {
    r.kind = 8;
    const uint8_t old_crtc29 = read_indexed(crtc, 0x29);
    // Sets bits 7, 2 and 0, clears bits 3 and 1 and keeps bits 4 to 6; whether index 0x2B then
    // holds all eight bits separates the PVGA1A from the later chips.
    modify_indexed(crtc, 0x29, 0x8F, 0x85);
    if (!test_indexed(crtc, 0x2B)) {
      r.name = "Paradise PVGA1A";
    } else {
      r.name = "Western Digital";
      const uint8_t old_seq06 = read_indexed(0x3C4, 0x06);
      write_indexed(0x3C4, 0x06, 0x48);
      if (!test_indexed_bits(0x3C4, 0x07, 0xF0)) {
        r.name += " WD90C00";
      } else if (!test_indexed(0x3C4, 0x10)) {
        r.name += " WD90C2x";
        write_indexed(crtc, 0x34, 0xA6);
        if (read_indexed(crtc, 0x32) & 0x20) write_indexed(crtc, 0x34, 0x00);
      } else if (test_indexed_bits(0x3C4, 0x14, 0x0F)) {
        r.name += read_indexed(crtc, 0x37) == 0x31 ? " WD90C31" : " WD90C30";
      } else {
        r.name += test_indexed_bits(0x3C4, 0x10, 0x04) ? " WD90C11" : " WD90C10";
      }
      write_indexed(0x3C4, 0x06, old_seq06);
    }
    // The top two bits are the memory code: 0x80 gives 2 and 512, 0xC0 gives 3 and 1024; 0 and 1
    // keep the default.
    const uint8_t bits = read_indexed(0x3CE, 0x0B) >> 6;
    if (bits == 2) r.memory_kb = 512;
    if (bits == 3) r.memory_kb = 1024;
    write_indexed(crtc, 0x29, old_crtc29);
  }
  write_indexed(0x3CE, 0x0F, old_gc0f);
  return found;
}

// Asks the video BIOS for its VESA information block; 0x004F in ax means the function exists and
// succeeded. The block itself is not read, so 1024 is a fixed figure.
inline bool detect_vesa(Result& r) {
  uint8_t buffer[256] = {};
  pc::Regs regs;
  regs.ax = 0x4F00;
  regs.es_di = buffer;
  pc::int10(regs);
  if (regs.ax != 0x004F) return false;
  r.kind = 0;
  r.name = "VESA";
  r.memory_kb = 1024;
  return true;
}

// The probes in the driver's order; kind 9 when none answers.
inline Result detect_adapter() {
  Result r;
  // One Result passes through the whole chain, so a probe that returns false must not have touched
  // it. The VESA probe stands last because it names no chip and would hide one that a later probe
  // could identify.
  if (detect_cirrus(r) || detect_oak(r) || detect_s3(r) || detect_trident(r) || detect_tseng(r) ||
      detect_paradise(r) || detect_vesa(r))
    return r;
  r.kind = 9;
  return r;
}

// A new probe needs an entry here, in all_probes, in run_probe and in the chain of detect_adapter.
enum class Probe { cirrus, oak, s3, trident, tseng, paradise, vesa };
inline constexpr Probe all_probes[] = {Probe::cirrus, Probe::oak,      Probe::s3,  Probe::trident,
                                       Probe::tseng,  Probe::paradise, Probe::vesa};
inline bool run_probe(Probe p, Result& r) {
  switch (p) {
    case Probe::cirrus: return detect_cirrus(r);
    case Probe::oak: return detect_oak(r);
    case Probe::s3: return detect_s3(r);
    case Probe::trident: return detect_trident(r);
    case Probe::tseng: return detect_tseng(r);
    case Probe::paradise: return detect_paradise(r);
    case Probe::vesa: return detect_vesa(r);
  }
  return false;
}

// The driver's bank select and display start sequences by adapter kind.
inline void set_bank(int kind, uint16_t bank) {
  switch (kind) {
    case 1: write_indexed(0x3CE, 0x09, uint8_t(bank * 16)); break;
    case 2:
    case 3:
      write_indexed(0x3C4, 0x0B, 0x00);
      (void)pc::port_in(0x3C5);
      modify_indexed(0x3C4, 0x0E, 0x0F, uint8_t(bank ^ 2));
      break;
    // Multiplying by 9 copies the bank into bits 0 to 2 and 3 to 5: bank 3 gives 27 + 0x40 = 0x5B.
    // The two copies stay separate up to bank 7.
    case 4: pc::port_out(0x3CD, uint8_t(bank * 9 + 0x40)); break;
    // Multiplying by 17 puts the bank into both halves of the byte, so bank 5 gives 0x55; this
    // holds up to bank 15.
    case 5: pc::port_out(0x3CD, uint8_t(bank * 17)); break;
    case 6: write_indexed(0x3DE, 0x11, uint8_t(bank * 17)); break;
    case 7:
      // The lock must be opened first, since index 0x35 ignores writes while 0x38 holds 0, as
      // detect_s3 checks.
      write_indexed(0x3D4, 0x38, 0x48);
      modify_indexed(0x3D4, 0x31, 0x01, 0x01);
      modify_indexed(0x3D4, 0x35, 0x0F, uint8_t(bank));
      break;
    case 8: write_indexed(0x3CE, 0x09, uint8_t(bank * 16)); break;
    default: break;
  }
}

// The start registers count in units of four bytes: bits 2 to 17 of the address go to 0x0D and
// 0x0C, and bits 18 to 21 form h, which each kind stores elsewhere. Address 0x50000 gives 0x00,
// 0x40 and h = 1.
inline void set_vstart(int kind, uint32_t address) {
  const uint16_t crtc = kind == 7 ? 0x3D4 : crtc_port();
  write_indexed(crtc, 0x0D, uint8_t(address >> 2));
  write_indexed(crtc, 0x0C, uint8_t(address >> 10));
  const uint8_t h = uint8_t((address >> 18) & 0x0F);
  switch (kind) {
    // The two bits of h are not neighbours in this register: bit 0 stays, bit 1 moves to bit 2, so
    // h = 3 gives 0x05.
    case 1: modify_indexed(crtc, 0x1B, 0x05, uint8_t((h & 1) | ((h & 2) << 1))); break;
    case 2: modify_indexed(crtc, 0x1E, 0x20, uint8_t((h & 1) << 5)); break;
    case 3:
      // Bit 7 is set along with the address bit, so h = 1 writes 0xA0 under the mask. The next bit
      // of h goes to sequencer index 0x0E, here without the read of 0x3C5 that set_bank makes
      // after writing 0x0B.
      modify_indexed(crtc, 0x1E, 0xA0, uint8_t(((h & 1) << 5) | 0x80));
      write_indexed(0x3C4, 0x0B, 0x00);
      modify_indexed(0x3C4, 0x0E, 0x01, uint8_t((h >> 1) & 1));
      break;
    case 4: modify_indexed(crtc, 0x23, 0x02, uint8_t((h & 1) << 1)); break;
    case 5: modify_indexed(crtc, 0x33, 0x03, h); break;
    case 7:
      write_indexed(crtc, 0x38, 0x48);
      modify_indexed(crtc, 0x31, 0x30, uint8_t((h & 3) << 4));
      break;
    case 6: modify_indexed(0x3DE, 0x14, 0x0F, h); break;
    case 8: modify_indexed(0x3CE, 0x0D, 0x18, uint8_t((h & 3) << 3)); break;
    default: break;
  }
}

}  // namespace vga_probe
