// Paradise PVGA1A and Western Digital WD90C00, C10, C11, C2x, C30, C31.
//
// Graphics 0Fh (PR5) lock: bits 0-2 = 101b unlock graphics 09h-0Eh; held.
// Graphics 09h (PR0A): the window's bank in 4 KB units.
// Graphics 0Bh (PR1) memory: bits 6-7 (read only) 10b 512 KB, 11b 1024 KB,
//   00b 256 KB; bits 0-5 held.
// Graphics 0Dh (PR3) CRT control: bits 3-4 display start bits 18-19; held.
// WD only:
// CRTC 29h (PR10): 85h under mask 8Fh unlocks CRTC 2Ah-3Fh; held.
// CRTC 2Bh (PR12) scratch, CRTC 2Fh (PR16): held.
// CRTC 32h and 34h (WD90C2x flat panel control): held.
// CRTC 37h (WD90C31): chip ID 31h.
// Sequencer 06h (PR20): 48h unlocks sequencer 07h and up; held.
// Sequencer 07h (PR21, WD90C10 and later): bits 4-7 held.
// Sequencer 10h (PR31, WD90C10/C11/C30/C31): held. On the WD90C10 bit 2
//   reads back only while bit 3 is set with it (its enable).
// Sequencer 14h (WD90C30/C31): bits 0-3 held.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

struct Variant {
  Adapter adapter;
  bool wd;          // the CRTC and sequencer extensions of Western Digital
  bool pr21;        // sequencer 07h
  bool pr31;        // sequencer 10h
  bool pr31_gated;  // the WD90C10's bit 2
  bool pr34;        // sequencer 14h
  bool flat_panel;  // CRTC 32h/34h
  uint8_t id;       // CRTC 37h, 0: none
};

constexpr Variant variants[] = {
    {Adapter::pvga1a, false, false, false, false, false, false, 0},
    {Adapter::wd90c00, true, false, false, false, false, false, 0},
    {Adapter::wd90c10, true, true, true, true, false, false, 0},
    {Adapter::wd90c11, true, true, true, false, false, false, 0},
    {Adapter::wd90c2x, true, true, false, false, false, true, 0},
    {Adapter::wd90c30, true, true, true, false, true, false, 0},
    {Adapter::wd90c31, true, true, true, false, true, false, 0x31},
};

class Paradise final : public Chip {
 public:
  Paradise(const Variant& v, uint16_t kb) : v(v) {
    static constexpr uint16_t sizes[] = {256, 512, 1024};
    const uint16_t size = encodable_kb(kb, sizes);
    memory_bits = size == 1024 ? 0xC0 : size == 512 ? 0x80 : 0x00;
    decode();
  }

  std::optional<uint8_t> read(Block b, uint8_t index) override {
    uint8_t* r = reg(b, index);
    if (!r) return std::nullopt;
    if (b == Block::gc && index == 0x0B) return uint8_t(memory_bits | (*r & 0x3F));
    if (b == Block::crtc && index == 0x37) return v.id;
    if (b == Block::seq && index == 0x10 && v.pr31_gated && !(*r & 0x08))
      return uint8_t(*r & ~0x04);
    return *r;
  }

  bool write(Block b, uint8_t index, uint8_t value) override {
    uint8_t* r = reg(b, index);
    if (!r) return false;
    if (b == Block::seq && index == 0x07) value &= 0xF0;
    if (b == Block::seq && index == 0x14) value &= 0x0F;
    if (!(b == Block::crtc && index == 0x37)) *r = value;
    decode();
    return true;
  }

  void mode_set() override {
    pr0a = 0;
    pr3 &= ~0x18;
    decode();
  }

  std::span<const BiosMode> bios_modes() const override {
    static constexpr BiosMode modes[] = {
        {0x5E, 640, 400}, {0x5F, 640, 480}, {0x5C, 800, 600}, {0x60, 1024, 768}};
    return modes;
  }

 private:
  void decode() { decoded(uint32_t(pr0a) << 12, uint32_t((pr3 >> 3) & 3) << 18); }

  // The register behind an index, nullptr when absent or locked.
  uint8_t* reg(Block b, uint8_t index) {
    switch (b) {
      case Block::gc:
        if (index == 0x0F) return &pr5;
        if ((pr5 & 0x07) != 0x05) return nullptr;
        if (index == 0x09) return &pr0a;
        if (index == 0x0B) return &pr1;
        if (index == 0x0D) return &pr3;
        return nullptr;
      case Block::crtc:
        if (!v.wd) return nullptr;
        if (index == 0x29) return &pr10;
        if ((pr10 & 0x8F) != 0x85) return nullptr;
        if (index == 0x2B) return &pr12;
        if (index == 0x2F) return &pr16;
        if (v.flat_panel && index == 0x32) return &crtc32;
        if (v.flat_panel && index == 0x34) return &crtc34;
        if (v.id && index == 0x37) return &id_reg;
        return nullptr;
      case Block::seq:
        if (!v.wd) return nullptr;
        if (index == 0x06) return &pr20;
        if (pr20 != 0x48) return nullptr;
        if (v.pr21 && index == 0x07) return &pr21;
        if (v.pr31 && index == 0x10) return &pr31;
        if (v.pr34 && index == 0x14) return &pr34;
        return nullptr;
    }
    return nullptr;
  }

  Variant v;
  uint8_t memory_bits = 0;
  uint8_t pr5 = 0, pr0a = 0, pr1 = 0, pr3 = 0;
  uint8_t pr10 = 0, pr12 = 0, pr16 = 0, crtc32 = 0, crtc34 = 0, id_reg = 0;
  uint8_t pr20 = 0, pr21 = 0, pr31 = 0, pr34 = 0;
};

}  // namespace

std::unique_ptr<Chip> make_paradise(Adapter a, uint16_t kb) {
  for (const Variant& v : variants)
    if (v.adapter == a) return std::make_unique<Paradise>(v, kb);
  return std::make_unique<Paradise>(variants[0], kb);
}

}  // namespace pc::vga
