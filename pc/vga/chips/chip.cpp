/*
 * Picks the chip model for the adapter named in the settings and hands it over as an owned object,
 * with a plain VGA as the fallback.
 */
#include "pc/vga/chips/chip.h"

namespace pc::vga {

uint16_t encodable_kb(uint16_t kb, std::span<const uint16_t> encodable) {
  uint16_t best = encodable.front();
  // The last size that fits wins, so the list must be ascending and not empty. With 256, 512 and
  // 1024, 800 KB gives 512, and 128 KB keeps the first entry, 256.
  for (uint16_t e : encodable)
    if (e <= kb) best = e;
  return best;
}

namespace {

// A plain VGA, or a board whose only extension is a VESA BIOS.
class Plain final : public Chip {
 public:
  // Nothing else is overridden, so the bank and high start bits stay 0 and extension registers
  // read as absent.
  explicit Plain(bool vesa_bios) : vesa(vesa_bios) {}
  bool has_vesa() const override { return vesa; }

 private:
  bool vesa;
};

}  // namespace

std::unique_ptr<Chip> make_plain(bool vesa_bios) { return std::make_unique<Plain>(vesa_bios); }

std::unique_ptr<Chip> make_chip(Adapter a, uint16_t kb) {
  switch (a) {
    case Adapter::et4000:
    case Adapter::et3000: return make_tseng(a, kb);
    case Adapter::cirrus: return make_cirrus(kb);
    case Adapter::trident8800br:
    case Adapter::trident8800cs:
    case Adapter::trident8900:
    case Adapter::trident8900c:
    case Adapter::trident9000: return make_trident(a, kb);
    case Adapter::oak037c:
    case Adapter::oak067:
    case Adapter::oak077: return make_oak(a, kb);
    case Adapter::s3:
    case Adapter::s3_911:
    case Adapter::s3_911a: return make_s3(a, kb);
    case Adapter::pvga1a:
    case Adapter::wd90c00:
    case Adapter::wd90c10:
    case Adapter::wd90c11:
    case Adapter::wd90c2x:
    case Adapter::wd90c30:
    case Adapter::wd90c31: return make_paradise(a, kb);
    case Adapter::vesa: return make_plain(true);
    case Adapter::vga: break;
  }
  return make_plain(false);
}

}  // namespace pc::vga
