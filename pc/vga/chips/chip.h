// One super-VGA chip: the extension registers it adds to a plain VGA, its
// locks and identification, where its bank and high display-start bits sit,
// and the 256-colour modes its BIOS sets. Registers a chip lacks answer as
// on a plain VGA (the adapter reads FFh for them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "pc/settings.h"

namespace pc::vga {

enum class Block : uint8_t { seq, gc, crtc };

struct BiosMode {
  uint16_t number;
  uint16_t width, height;
};

class Chip {
 public:
  virtual ~Chip() = default;

  // Extension registers of the sequencer, graphics controller and CRTC
  // (indexes the plain VGA does not have). nullopt / false: no such register.
  virtual std::optional<uint8_t> read(Block, uint8_t /*index*/) { return std::nullopt; }
  virtual bool write(Block, uint8_t /*index*/, uint8_t /*value*/) { return false; }
  // The chip's own ports (3BFh, 3CDh, 3D8h, 3DEh/3DFh).
  virtual std::optional<uint8_t> read_port(uint16_t) { return std::nullopt; }
  virtual bool write_port(uint16_t, uint8_t) { return false; }

  // A BIOS mode set: banks and high display-start bits back to 0.
  virtual void mode_set() {}
  // Byte offset in video memory of the bank the window shows (write bank).
  uint32_t bank_offset() const { return bank; }
  // Byte address bits 18 and up of the display start.
  uint32_t start_high() const { return high; }
  // The chip BIOS's 256-colour modes beside 13h.
  virtual std::span<const BiosMode> bios_modes() const { return {}; }
  // Whether the board carries a VESA BIOS (given a granularity setting).
  virtual bool has_vesa() const { return true; }

  // A bank register that is a port of its own, as the Tseng segment select
  // is: its port (0: none), the value last written and the bits that make
  // the write bank, in 64 KB units. The adapter writes it without a call
  // into the chip, as a bank switch is the port write a frame does most.
  struct BankPort {
    uint16_t port = 0;
    uint8_t value = 0;
    uint8_t bank_bits = 0;
  };
  uint16_t bank_port() const { return own_bank.port; }
  uint8_t bank_port_bits() const { return own_bank.bank_bits; }
  // Where that port's value and the bank it makes are kept: the adapter
  // writes them there directly (as write_bank_port does).
  uint8_t* bank_port_value() { return &own_bank.value; }
  uint32_t* bank_register() { return &bank; }
  // A write to that port; true when the window moved.
  bool write_bank_port(uint8_t value) {
    own_bank.value = value;
    const uint32_t offset = uint32_t(value & own_bank.bank_bits) << 16;
    if (offset == bank) return false;
    bank = offset;
    return true;
  }

 protected:
  // A chip hands over where its registers put the bank and the high start
  // bits after every change to them, so the adapter reads them on each port
  // write without asking the chip.
  void decoded(uint32_t bank_offset, uint32_t start_high) {
    bank = bank_offset;
    high = start_high;
  }
  BankPort own_bank;

 private:
  uint32_t bank = 0, high = 0;
};

// The memory size a chip's size bits can say, at most the memory fitted:
// the largest of `encodable` (ascending, KB) not above `kb`, else the first.
uint16_t encodable_kb(uint16_t kb, std::span<const uint16_t> encodable);

std::unique_ptr<Chip> make_plain(bool vesa_bios);
std::unique_ptr<Chip> make_tseng(Adapter a, uint16_t kb);
std::unique_ptr<Chip> make_cirrus(uint16_t kb);
std::unique_ptr<Chip> make_trident(Adapter a, uint16_t kb);
std::unique_ptr<Chip> make_oak(Adapter a, uint16_t kb);
std::unique_ptr<Chip> make_s3(Adapter a, uint16_t kb);
std::unique_ptr<Chip> make_paradise(Adapter a, uint16_t kb);

std::unique_ptr<Chip> make_chip(Adapter a, uint16_t kb);

}  // namespace pc::vga
