// Every adapter setting and every video memory size a PC can be given, for
// tests that go through them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "pc/settings.h"

namespace pc::testing {

// In the order of the enumeration, whose last value is the plain VGA.
inline constexpr pc::Adapter all_adapters[] = {
    pc::Adapter::et4000,        pc::Adapter::et3000,        pc::Adapter::cirrus,
    pc::Adapter::trident8800br, pc::Adapter::trident8800cs, pc::Adapter::trident8900,
    pc::Adapter::trident8900c,  pc::Adapter::trident9000,   pc::Adapter::oak037c,
    pc::Adapter::oak067,        pc::Adapter::oak077,        pc::Adapter::s3,
    pc::Adapter::s3_911,        pc::Adapter::s3_911a,       pc::Adapter::pvga1a,
    pc::Adapter::wd90c00,       pc::Adapter::wd90c10,       pc::Adapter::wd90c11,
    pc::Adapter::wd90c2x,       pc::Adapter::wd90c30,       pc::Adapter::wd90c31,
    pc::Adapter::vesa,          pc::Adapter::vga,
};

inline constexpr uint16_t all_memory_kb[] = {256, 512, 768, 1024};

// Value for value the enumeration: a setting missing here fails to compile.
constexpr bool lists_every_adapter() {
  for (size_t i = 0; i < std::size(all_adapters); ++i)
    if (size_t(all_adapters[i]) != i) return false;
  return std::size(all_adapters) == size_t(pc::Adapter::vga) + 1;
}
static_assert(lists_every_adapter());

}  // namespace pc::testing
