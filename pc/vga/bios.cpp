// The video BIOS, interrupt 10h: mode set (AH=00h), cursor shape (AH=01h),
// current mode (AH=0Fh), display combination (AH=1Ah) and the VESA
// extension (AH=4Fh, vesa.cpp).
#include "pc/bios.h"

#include "pc/console.h"
#include "pc/vga/state.h"

namespace pc::vga {

namespace {

constexpr BiosMode mode_13h{0x13, 320, 200};

const BiosMode* find_chip_mode(uint16_t number) {
  if (number == mode_13h.number) return &mode_13h;
  const Adapter& a = adapter();
  if (!a.chip) return nullptr;
  for (const BiosMode& m : a.chip->bios_modes())
    if (m.number == number) return &m;
  return nullptr;
}

// Every mode set starts the display at the first byte and puts banks and
// the chip's high start bits back to 0.
void reset_display_registers() {
  Adapter& a = adapter();
  a.crtc[0x0C] = a.crtc[0x0D] = 0;
  a.start_from_vesa = false;
  a.vesa_start = 0;
  a.vesa_window[0] = a.vesa_window[1] = 0;
  if (a.chip) a.chip->mode_set();
  set_window_offset(0);
}

}  // namespace

bool set_bios_mode(uint16_t number, bool clear) {
  Adapter& a = adapter();
  if (!a.powered) return false;
  if (number == 3) {
    reset_display_registers();
    a.mode = ModeState{};
    load_text_palette();
    console::reset();
    return true;
  }
  const BiosMode* m = find_chip_mode(number);
  if (!m || uint32_t(m->width) * m->height > a.memory_size) return false;
  reset_display_registers();
  a.mode = ModeState{m->number, false, m->width, m->height, m->width, false};
  load_text_palette();
  if (clear) clear_memory();
  return true;
}

}  // namespace pc::vga

namespace pc {

void int10(Regs& r) {
  using namespace vga;
  switch (r.ah()) {
    case 0x00: set_bios_mode(r.al() & 0x7F, (r.al() & 0x80) == 0); break;
    case 0x01: console::set_cursor_shape(uint8_t(r.cx >> 8), uint8_t(r.cx & 0xFF)); break;
    case 0x0F:
      r.ax = uint16_t((adapter().mode.text ? 80 : adapter().mode.width / 8) << 8 |
                      (adapter().mode.number & 0xFF));
      r.bx &= 0x00FF;
      break;
    case 0x1A:
      if (r.al() == 0) {
        r.set_al(0x1A);
        r.bx = 0x0008;  // VGA with a colour display
      }
      break;
    case 0x4F: vesa_call(r); break;
    default: break;
  }
}

}  // namespace pc
