// The PC's settings, read once from KALOSKOP_* environment variables:
// the hardware the program finds. How it is shown is the front end's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class Cpu : uint8_t { i386, i286, i8086 };

// The emulated graphics adapters, one per KALOSKOP_ADAPTER value.
enum class Adapter : uint8_t {
  et4000,
  et3000,
  cirrus,
  trident8800br,
  trident8800cs,
  trident8900,
  trident8900c,
  trident9000,
  oak037c,
  oak067,
  oak077,
  s3,
  s3_911,
  s3_911a,
  pvga1a,
  wd90c00,
  wd90c10,
  wd90c11,
  wd90c2x,
  wd90c30,
  wd90c31,
  vesa,
  vga,
};

struct Settings {
  Adapter adapter = Adapter::et4000;
  uint16_t videomem_kb = 1024;  // 256, 512, 768, 1024
  uint16_t vbe_gran_kb = 64;    // 0: no VESA BIOS (KALOSKOP_VBE=none)
  bool mouse = true;
  Cpu cpu = Cpu::i386;
};

// Reads the environment. On a value outside its list, returns nothing and
// sets `error` to one line naming the variable and the values it takes.
std::optional<Settings> read_settings(std::string& error);

const char* adapter_name(Adapter a);  // the KALOSKOP_ADAPTER spelling

// For readers of other KALOSKOP_* settings: the variable's value, nothing
// when it is unset or empty (as a shell's `VAR= cmd` means "no setting"),
// and the one-line refusal of a value outside its list.
std::optional<std::string_view> setting(const char* name);
std::string bad_setting(const char* name, std::string_view values);

}  // namespace pc
