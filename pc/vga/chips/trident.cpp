// Trident TR8800BR/CS, TR8900, TR8900C and TR9000.
//
// Sequencer 0Bh chip version (read only): 01h TR8800BR, 02h TR8800CS,
//   03h TR8900, 13h TR8900C, 23h TR9000. Writing it selects the old
//   definitions of sequencer 0Dh/0Eh, reading it the new ones.
// Sequencer 0Eh, new definition (mode control 1): bits 0-3 the bank of
//   the window in 64 KB units; bit 1 is inverted as it is written, so a
//   driver writes bank xor 2 and reads back what the bank is.
// Sequencer 0Eh, old definition (mode control 2): held; bit 0 is display
//   start bit 19 on the TR8900 and later.
// CRTC 1Eh module testing: bit 5 display start bit 18, bit 7 enables the
//   extended start bits on the TR8900 and later; the rest held.
// CRTC 1Fh DRAM configuration (read only): TR8900 and later, bits 0-1
//   memory 256/512/768/1024 KB; TR8800, bit 1 set for 512 KB.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

struct Variant {
  Adapter adapter;
  uint8_t version;
};

constexpr Variant variants[] = {
    {Adapter::trident8800br, 0x01}, {Adapter::trident8800cs, 0x02}, {Adapter::trident8900, 0x03},
    {Adapter::trident8900c, 0x13},  {Adapter::trident9000, 0x23},
};

class Trident final : public Chip {
 public:
  Trident(uint8_t version, uint16_t kb) : version(version) {
    if (late()) {
      static constexpr uint16_t sizes[] = {256, 512, 768, 1024};
      dram_config = uint8_t(encodable_kb(kb, sizes) / 256 - 1);
    } else {
      dram_config = kb >= 512 ? 0x02 : 0x00;
    }
    decode();
  }

  std::optional<uint8_t> read(Block b, uint8_t index) override {
    if (b == Block::seq) {
      if (index == 0x0B) {
        new_mode = true;
        return version;
      }
      if (index == 0x0E) return new_mode ? mode_control_1 : mode_control_2;
      return std::nullopt;
    }
    if (b == Block::crtc) {
      if (index == 0x1E) return module_testing;
      if (index == 0x1F) return dram_config;
    }
    return std::nullopt;
  }

  bool write(Block b, uint8_t index, uint8_t value) override {
    if (b == Block::seq) {
      if (index == 0x0B) {
        new_mode = false;
        return true;
      }
      if (index == 0x0E) {
        if (new_mode) {
          mode_control_1 = value ^ 0x02;
        } else {
          mode_control_2 = value;
        }
        decode();
        return true;
      }
      return false;
    }
    if (b == Block::crtc) {
      if (index == 0x1E) {
        module_testing = value;
        decode();
        return true;
      }
      if (index == 0x1F) return true;
    }
    return false;
  }

  void mode_set() override {
    mode_control_1 = 0x00;
    mode_control_2 &= ~0x01;
    module_testing &= ~0x20;
    decode();
  }

  std::span<const BiosMode> bios_modes() const override {
    static constexpr BiosMode late_modes[] = {
        {0x5C, 640, 400}, {0x5D, 640, 480}, {0x5E, 800, 600}, {0x62, 1024, 768}};
    static constexpr BiosMode early_modes[] = {
        {0x5C, 640, 400}, {0x5D, 640, 480}, {0x5E, 800, 600}};
    if (late()) return late_modes;
    return early_modes;
  }

 private:
  bool late() const { return (version & 0x0F) >= 3; }

  void decode() {
    uint32_t h = (module_testing >> 5) & 1;
    if (late()) h |= uint32_t(mode_control_2 & 1) << 1;
    decoded(uint32_t(mode_control_1 & 0x0F) << 16, h << 18);
  }

  uint8_t version;
  uint8_t dram_config = 0;
  bool new_mode = true;
  uint8_t mode_control_1 = 0, mode_control_2 = 0;
  uint8_t module_testing = 0;
};

}  // namespace

std::unique_ptr<Chip> make_trident(Adapter a, uint16_t kb) {
  uint8_t version = 0x03;
  for (const Variant& v : variants)
    if (v.adapter == a) version = v.version;
  return std::make_unique<Trident>(version, kb);
}

}  // namespace pc::vga
