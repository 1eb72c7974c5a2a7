// The plain VGA's registers as the ports see them, with the chip's
// extension registers and ports beside them.
//
// 3C2h (write) / 3CCh (read) miscellaneous output: bit 0 puts the CRTC and
//   the status port at 3D4h/3D5h/3DAh (set, colour) or 3B4h/3B5h/3BAh.
// 3C4h/3C5h sequencer, indexes 00h-04h; 3CEh/3CFh graphics controller,
//   00h-08h; CRTC 00h-18h. The index registers hold a whole byte, so that
//   a chip's extension indexes reach it. Other indexes are the chip's or
//   read FFh.
// 3C6h pixel mask; 3C7h/3C8h/3C9h colour table (see dac.cpp).
// 3DAh (3BAh) input status 1: bits 0 and 3 set during vertical retrace.
#include <optional>

#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/vga/dac.h"
#include "pc/vga/retrace.h"
#include "pc/vga/state.h"

namespace pc::vga {

namespace {

bool colour() { return adapter().misc & 1; }
uint16_t crtc_base() { return uint16_t(0x3B4 + ((adapter().misc & 1) << 5)); }

// 3C2h and 3C4h-3C9h, 3CEh, 3CFh: the plain VGA's ports that do not move
// with the CRTC.
constexpr uint16_t plain_ports = 0xC3F4;  // bit n: port 3C0h + n
bool plain_port(uint16_t port) {
  const uint16_t n = uint16_t(port - 0x3C0);
  return n < 16 && (plain_ports >> n) & 1;
}
static_assert(!chip_only_port(0x3C4) && !chip_only_port(0x3D5) && chip_only_port(0x3CD) &&
              chip_only_port(0x3DE));

// A chip register write, after which the window and the display start take
// over the chip's bank and high start bits if they changed (the last one
// programmed wins: a VESA window or start stays until the chip's moves).
template <class Write>
void chip_write(Chip& chip, Write write) {
  const uint32_t bank = chip.bank_offset(), high = chip.start_high();
  write();
  if (chip.bank_offset() != bank) set_window_offset(chip.bank_offset());
  if (chip.start_high() != high) adapter().start_from_vesa = false;
}

// A read answers the bit as it is now. A read that follows the last one
// within a poll's reach (1 ms) while the bit has not changed is a poll for
// a change: the clock first moves to the next change, and the read answers
// the bit as it is at that change, however late the host let the program
// go on (a real poll loop sees the change within a microsecond). So a poll
// loop never spins, the headless clock stays exact, a wait begun outside
// the retrace ends at the next one, not the one after, and no host is slow
// enough to make the program miss a retrace for good.
constexpr uint64_t poll_reach_us = 1000;

uint8_t read_status() {
  Adapter& a = adapter();
  uint64_t at = now_us();
  if (a.status_read && at - a.last_status_read_us < poll_reach_us &&
      next_retrace_change_us(a.last_status_read_us) > at) {
    const uint64_t change = next_retrace_change_us(at);
    pass_time(Wait::retrace, change);
    at = change;
  }
  a.status_read = true;
  a.last_status_read_us = at;
  return in_retrace(at) ? 0x09 : 0x00;
}

template <size_t N>
uint8_t read_indexed(Block block, const std::array<uint8_t, N>& std_regs, uint8_t index) {
  if (index < N) return std_regs[index];
  Chip* chip = adapter().chip.get();
  if (!chip) return 0xFF;
  return chip->read(block, index).value_or(0xFF);
}

template <size_t N>
void write_indexed(Block block, std::array<uint8_t, N>& std_regs, uint8_t index, uint8_t value) {
  if (index < N) {
    std_regs[index] = value;
    // A start address write makes the CRTC the display start's source again.
    if (block == Block::crtc && (index == 0x0C || index == 0x0D)) adapter().start_from_vesa = false;
    return;
  }
  Chip* chip = adapter().chip.get();
  if (!chip) return;
  chip_write(*chip, [&] { chip->write(block, index, value); });
}

}  // namespace

uint8_t read_register(uint16_t port) {
  Adapter& a = adapter();
  if (!a.powered) return 0xFF;
  const uint16_t crtc = crtc_base();
  if (port == crtc) return a.crtc_index;
  if (port == crtc + 1) return read_indexed(Block::crtc, a.crtc, a.crtc_index);
  if (port == (colour() ? 0x3DA : 0x3BA)) return read_status();
  switch (port) {
    case 0x3CC: return a.misc;
    case 0x3C4: return a.seq_index;
    case 0x3C5: return read_indexed(Block::seq, a.seq, a.seq_index);
    case 0x3CE: return a.gc_index;
    case 0x3CF: return read_indexed(Block::gc, a.gc, a.gc_index);
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_read(port);
    default: break;
  }
  if (a.chip) {
    if (auto v = a.chip->read_port(port)) return *v;
  }
  return 0xFF;
}

void write_register(uint16_t port, uint8_t value) {
  Adapter& a = adapter();
  if (!a.powered) return;
  const uint16_t crtc = crtc_base();
  if (port == crtc) {
    a.crtc_index = value;
    return;
  }
  if (port == crtc + 1) return write_indexed(Block::crtc, a.crtc, a.crtc_index, value);
  // A chip's own port goes straight to the chip; a bank register that is a
  // port of its own is written without a call into it.
  if (!plain_port(port)) {
    Chip* chip = a.chip.get();
    if (!chip) return;
    if (port == chip->bank_port()) return write_own_bank_port(value);
    chip_write(*chip, [&] { chip->write_port(port, value); });
    return;
  }
  switch (port) {
    case 0x3C2: a.misc = value; return;
    case 0x3C4: a.seq_index = value; return;
    case 0x3C5: return write_indexed(Block::seq, a.seq, a.seq_index, value);
    case 0x3CE: a.gc_index = value; return;
    case 0x3CF: return write_indexed(Block::gc, a.gc, a.gc_index, value);
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_write(port, value);
    default: break;
  }
}

}  // namespace pc::vga
