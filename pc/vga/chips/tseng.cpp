// Tseng Labs ET3000 and ET4000.
//
// 3BFh Hercules compatibility and 3D8h display mode control (write only):
//   03h to 3BFh and then A0h to 3D8h is the ET4000's key; while it is on,
//   the extended CRTC registers 33h and 37h answer.
// 3CDh segment select, read and write:
//   ET4000: bits 0-3 write bank, bits 4-7 read bank, 64 KB each.
//   ET3000: bits 0-2 write bank, bits 3-5 read bank, bits 6-7 segment
//   configuration (01b: 64 KB banks).
// ET3000 CRTC 23h extended start: bit 1 is display start bit 18.
// ET4000 CRTC 33h extended start: bits 0-1 are display start bits 18-19
//   (bits 2-3 held for the cursor start).
// ET4000 CRTC 37h video system configuration: bits 0-1 memory bus and
//   chip size, bit 3 wide bus; masked with 0Bh: 03h or 09h 256 KB, 0Ah
//   512 KB, 0Bh 1024 KB.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

class Tseng final : public Chip {
 public:
  Tseng(bool et4000, uint16_t kb) : et4000(et4000) {
    own_bank = {0x3CD, 0, uint8_t(et4000 ? 0x0F : 0x07)};
    static constexpr uint16_t sizes[] = {256, 512, 1024};
    switch (encodable_kb(kb, sizes)) {
      case 256: config = 0x03; break;
      case 512: config = 0x0A; break;
      default: config = 0x0B; break;
    }
    decode();
  }

  std::optional<uint8_t> read(Block b, uint8_t index) override {
    if (b != Block::crtc) return std::nullopt;
    if (!et4000) {
      if (index == 0x23) return crtc23;
      return std::nullopt;
    }
    if (!key_on()) return std::nullopt;
    if (index == 0x33) return crtc33;
    if (index == 0x37) return config;
    return std::nullopt;
  }

  bool write(Block b, uint8_t index, uint8_t value) override {
    if (b != Block::crtc) return false;
    if (!et4000) {
      if (index != 0x23) return false;
      crtc23 = value;
      decode();
      return true;
    }
    if (!key_on() || index != 0x33) return false;
    crtc33 = value & 0x0F;
    decode();
    return true;
  }

  std::optional<uint8_t> read_port(uint16_t port) override {
    if (port == 0x3CD) return own_bank.value;
    return std::nullopt;
  }

  bool write_port(uint16_t port, uint8_t value) override {
    switch (port) {
      case 0x3BF: hercules = value; return true;
      case 0x3D8: mode_control = value; return true;
      case 0x3CD: write_bank_port(value); return true;
      default: return false;
    }
  }

  void mode_set() override {
    own_bank.value = et4000 ? 0x00 : 0x40;
    crtc23 &= ~0x02;
    crtc33 &= ~0x03;
    decode();
  }

  std::span<const BiosMode> bios_modes() const override {
    static constexpr BiosMode et4000_modes[] = {
        {0x2F, 640, 400}, {0x2E, 640, 480}, {0x30, 800, 600}, {0x38, 1024, 768}};
    static constexpr BiosMode et3000_modes[] = {{0x2E, 640, 480}, {0x30, 800, 600}};
    if (et4000) return et4000_modes;
    return et3000_modes;
  }

 private:
  bool key_on() const { return hercules == 0x03 && mode_control == 0xA0; }

  void decode() {
    if (et4000) {
      decoded(uint32_t(own_bank.value & 0x0F) << 16, uint32_t(crtc33 & 0x03) << 18);
    } else {
      decoded(uint32_t(own_bank.value & 0x07) << 16, uint32_t((crtc23 >> 1) & 1) << 18);
    }
  }

  bool et4000;
  uint8_t config = 0;
  uint8_t hercules = 0, mode_control = 0;
  uint8_t crtc23 = 0, crtc33 = 0;
};

}  // namespace

std::unique_ptr<Chip> make_tseng(Adapter a, uint16_t kb) {
  return std::make_unique<Tseng>(a == Adapter::et4000, kb);
}

}  // namespace pc::vga
