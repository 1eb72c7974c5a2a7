// S3 86C911, 86C911A and later (reported as plain "S3").
//
// CRTC 38h register lock 1: 48h unlocks CRTC 30h-3Fh; any other value
//   locks them, and locked registers read FFh and ignore writes.
// CRTC 30h chip ID (read only): 81h 86C911, 82h 86C911A, 90h 86C928.
// CRTC 31h memory configuration: bit 0 enables the bank register (CPU
//   base address), bits 4-5 are display start bits 18-19; the rest held.
// CRTC 35h CRT register lock: bits 0-3 the bank of the window in 64 KB
//   units; bits 4-7 held.
// CRTC 41h BIOS flags (read only, always readable): bit 4 set for 1024 KB,
//   clear for 512 KB. 256 KB cannot be told and reads as 512 KB.
// The chip BIOS sets mode 13h only; its wider modes are VESA modes.
#include "pc/vga/chips/chip.h"

namespace pc::vga {

namespace {

class S3 final : public Chip {
 public:
  S3(Adapter a, uint16_t kb) {
    chip_id = a == Adapter::s3_911 ? 0x81 : a == Adapter::s3_911a ? 0x82 : 0x90;
    bios_flags = kb >= 1024 ? 0x10 : 0x00;
    decode();
  }

  std::optional<uint8_t> read(Block b, uint8_t index) override {
    if (b != Block::crtc) return std::nullopt;
    if (index == 0x38) return lock;
    if (index == 0x41) return bios_flags;
    if (index < 0x30 || index > 0x3F || !unlocked()) return std::nullopt;
    switch (index) {
      case 0x30: return chip_id;
      case 0x31: return memory_config;
      case 0x35: return crt_lock;
      default: return std::nullopt;
    }
  }

  bool write(Block b, uint8_t index, uint8_t value) override {
    if (b != Block::crtc) return false;
    if (index == 0x38) {
      lock = value;
      return true;
    }
    if (index == 0x41) return true;
    if (index < 0x30 || index > 0x3F || !unlocked()) return false;
    switch (index) {
      case 0x30: return true;
      case 0x31: memory_config = value; break;
      case 0x35: crt_lock = value; break;
      default: return false;
    }
    decode();
    return true;
  }

  void mode_set() override {
    memory_config &= ~0x31;
    crt_lock &= ~0x0F;
    decode();
  }

 private:
  bool unlocked() const { return lock == 0x48; }

  void decode() {
    decoded((memory_config & 1) ? uint32_t(crt_lock & 0x0F) << 16 : 0,
            uint32_t((memory_config >> 4) & 3) << 18);
  }

  uint8_t chip_id = 0;
  uint8_t bios_flags = 0;
  uint8_t lock = 0;
  uint8_t memory_config = 0;
  uint8_t crt_lock = 0;
};

}  // namespace

std::unique_ptr<Chip> make_s3(Adapter a, uint16_t kb) { return std::make_unique<S3>(a, kb); }

}  // namespace pc::vga
