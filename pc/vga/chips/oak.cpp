// Oak Technology OTI-037C, OTI-067 and OTI-077.
//
// 3DEh index, 3DFh data of the extension registers:
// 0Bh revision (read only): 05h on the OTI-077, 00h on the OTI-067.
// 0Dh configuration: bits 0-5 held; bits 6-7 (read only) memory, 10b
//   512 KB, 01b or 11b 1024 KB, 00b 256 KB.
// 11h segment: OTI-067/077 bits 0-3 read bank, bits 4-7 write bank, 64 KB
//   each; the OTI-037C has one bank for both, in bits 0-3 (bits 4-7 read 0).
// 14h start overflow: bits 0-3 are display start bits 18-21, so a page
//   past 256 KB (page 1 of 640x400 and up) can be shown.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

class Oak final : public Chip {
 public:
  Oak(Adapter a, uint16_t kb) : single_bank(a == Adapter::oak037c) {
    revision = a == Adapter::oak077 ? 0x05 : 0x00;
    static constexpr uint16_t sizes[] = {256, 512, 1024};
    switch (encodable_kb(kb, sizes)) {
      case 256: memory_bits = 0x00; break;
      case 512: memory_bits = 0x80; break;
      default: memory_bits = 0x40; break;
    }
    decode();
  }

  std::optional<uint8_t> read_port(uint16_t port) override {
    if (port == 0x3DE) return index;
    if (port != 0x3DF) return std::nullopt;
    switch (index) {
      case 0x0B: return revision;
      case 0x0D: return uint8_t(memory_bits | configuration);
      case 0x11: return segment;
      case 0x14: return start_overflow;
      default: return 0xFF;
    }
  }

  bool write_port(uint16_t port, uint8_t value) override {
    if (port == 0x3DE) {
      index = value;
      return true;
    }
    if (port != 0x3DF) return false;
    if (index == 0x0D) configuration = value & 0x3F;
    if (index == 0x11) segment = single_bank ? value & 0x0F : value;
    if (index == 0x14) start_overflow = value & 0x0F;
    decode();
    return true;
  }

  void mode_set() override {
    segment = 0;
    start_overflow = 0;
    decode();
  }

  std::span<const BiosMode> bios_modes() const override {
    static constexpr BiosMode modes[] = {{0x53, 640, 480}, {0x54, 800, 600}, {0x59, 1024, 768}};
    return modes;
  }

 private:
  void decode() {
    decoded(uint32_t(single_bank ? segment & 0x0F : segment >> 4) << 16, uint32_t(start_overflow)
                                                                             << 18);
  }

  bool single_bank;
  uint8_t revision = 0;
  uint8_t memory_bits = 0;
  uint8_t index = 0;
  uint8_t configuration = 0;
  uint8_t segment = 0;
  uint8_t start_overflow = 0;
};

}  // namespace

std::unique_ptr<Chip> make_oak(Adapter a, uint16_t kb) { return std::make_unique<Oak>(a, kb); }

}  // namespace pc::vga
