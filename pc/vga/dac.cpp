// The colour table (DAC): 256 entries of 6-bit red, green and blue.
//
// 3C8h write index: the next three writes to 3C9h fill that entry, red,
//   green, blue, and the index moves on after blue. Reads back the index.
// 3C7h read index: the same for reads of 3C9h. Reading 3C7h tells which
//   index was set last: 00h a read index, 03h a write index.
// 3C9h data: values are kept to their low six bits.
// 3C6h pixel mask: ANDed with every pixel value on the way to the table.
#include "pc/vga/dac.h"
#include "pc/vga/scanout.h"
#include "pc/vga/state.h"

namespace pc::vga {

uint8_t dac_read(uint16_t port) {
  Dac& d = adapter().dac;
  switch (port) {
    case 0x3C6: return d.pixel_mask;
    case 0x3C7: return d.last_was_read ? 0x00 : 0x03;
    case 0x3C8: return d.write_index;
    default: break;
  }
  const uint8_t v = d.entries[d.read_index][d.read_component];
  if (++d.read_component == 3) {
    d.read_component = 0;
    ++d.read_index;
  }
  return v;
}

void dac_write(uint16_t port, uint8_t value) {
  Dac& d = adapter().dac;
  switch (port) {
    case 0x3C6: d.pixel_mask = value; return;
    case 0x3C7:
      d.read_index = value;
      d.read_component = 0;
      d.last_was_read = true;
      return;
    case 0x3C8:
      d.write_index = value;
      d.write_component = 0;
      d.last_was_read = false;
      return;
    default: break;
  }
  d.entries[d.write_index][d.write_component] = value & 0x3F;
  if (++d.write_component == 3) {
    d.write_component = 0;
    ++d.write_index;
  }
}

// The 16 text colours (the usual dark and bright CGA set, brown instead of
// dark yellow), a grey ramp, and a colour cube for the rest.
void load_text_palette() {
  Dac& d = adapter().dac;
  for (int c = 0; c < 16; ++c) {
    const uint8_t on = (c & 8) ? 0x3F : 0x2A, low = (c & 8) ? 0x15 : 0x00;
    d.entries[c] = {uint8_t((c & 4) ? on : low), uint8_t((c & 2) ? on : low),
                    uint8_t((c & 1) ? on : low)};
  }
  d.entries[6] = {0x2A, 0x15, 0x00};
  for (int i = 0; i < 16; ++i) {
    const uint8_t g = uint8_t(i * 63 / 15);
    d.entries[16 + i] = {g, g, g};
  }
  for (int i = 32; i < 256; ++i) {
    const int k = i - 32;  // 224 entries: 8 x 7 x 4 levels of red, green, blue
    d.entries[i] = {uint8_t(k / 28 * 63 / 7), uint8_t(k / 4 % 7 * 63 / 6), uint8_t(k % 4 * 63 / 3)};
  }
  d.write_index = d.read_index = 0;
  d.write_component = d.read_component = 0;
  d.pixel_mask = 0xFF;
}

void dac_entry(uint8_t index, uint8_t rgb6[3]) {
  const auto& e = adapter().dac.entries[index];
  rgb6[0] = e[0], rgb6[1] = e[1], rgb6[2] = e[2];
}

}  // namespace pc::vga
