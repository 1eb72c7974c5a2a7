// Cirrus Logic CL-GD54xx.
//
// Sequencer 06h extension key: writing 12h unlocks the extension
//   registers and then reads back 12h; any other value locks them, and the
//   register then reads 0Fh. Locked extension registers read FFh and
//   ignore writes. The lock survives mode sets.
// Sequencer 0Fh DRAM control (read only here): bits 3-4 memory, 00b
//   256 KB, 01b 512 KB, 10b 1024 KB.
// Sequencer 1Eh VCLK3 numerator: bits 0-6 held.
// Graphics 09h offset register 0: the window's bank in 4 KB units.
// CRTC 1Bh extended display controls: bit 0 display start bit 18, bit 2
//   display start bit 19; the other bits held.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

class Cirrus final : public Chip {
 public:
  explicit Cirrus(uint16_t kb) {
    static constexpr uint16_t sizes[] = {256, 512, 1024};
    const uint16_t size = encodable_kb(kb, sizes);
    dram_control = size == 1024 ? 0x10 : size == 512 ? 0x08 : 0x00;
    decode();
  }

  std::optional<uint8_t> read(Block b, uint8_t index) override {
    if (b == Block::seq && index == 0x06) return unlocked ? 0x12 : 0x0F;
    if (!unlocked) return std::nullopt;
    switch (b) {
      case Block::seq:
        if (index == 0x0F) return dram_control;
        if (index == 0x1E) return vclk3;
        break;
      case Block::gc:
        if (index == 0x09) return offset0;
        break;
      case Block::crtc:
        if (index == 0x1B) return display_controls;
        break;
    }
    return std::nullopt;
  }

  bool write(Block b, uint8_t index, uint8_t value) override {
    if (b == Block::seq && index == 0x06) {
      unlocked = value == 0x12;
      return true;
    }
    if (!unlocked) return false;
    switch (b) {
      case Block::seq:
        if (index == 0x0F) return true;
        if (index == 0x1E) {
          vclk3 = value & 0x7F;
          return true;
        }
        break;
      case Block::gc:
        if (index == 0x09) {
          offset0 = value;
          decode();
          return true;
        }
        break;
      case Block::crtc:
        if (index == 0x1B) {
          display_controls = value;
          decode();
          return true;
        }
        break;
    }
    return false;
  }

  void mode_set() override {
    offset0 = 0;
    display_controls &= ~0x05;
    decode();
  }

  std::span<const BiosMode> bios_modes() const override {
    static constexpr BiosMode modes[] = {{0x5F, 640, 480}, {0x5C, 800, 600}, {0x60, 1024, 768}};
    return modes;
  }

 private:
  void decode() {
    decoded(uint32_t(offset0) << 12,
            uint32_t((display_controls & 1) | ((display_controls >> 1) & 2)) << 18);
  }

  bool unlocked = false;
  uint8_t dram_control = 0;
  uint8_t vclk3 = 0x3A;
  uint8_t offset0 = 0;
  uint8_t display_controls = 0;
};

}  // namespace

std::unique_ptr<Chip> make_cirrus(uint16_t kb) { return std::make_unique<Cirrus>(kb); }

}  // namespace pc::vga
