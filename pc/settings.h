// The PC's settings, read once from KALOSKOP_* environment variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

enum class Display : uint8_t { window, headless };
enum class Cpu : uint8_t { i386, i286, i8086 };
// How the window enlarges the picture: whole multiples then a smooth last
// fraction, whole multiples only (centred), or every pixel to the nearest.
enum class Scale : uint8_t { sharp, integer, nearest };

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
  Display display = Display::window;
  std::string script;  // empty: none
  std::string shots;   // empty: the folder current at start
  Adapter adapter = Adapter::et4000;
  uint16_t videomem_kb = 1024;  // 256, 512, 768, 1024
  uint16_t vbe_gran_kb = 64;    // 0: no VESA BIOS (KALOSKOP_VBE=none)
  bool mouse = true;
  Cpu cpu = Cpu::i386;
  Scale scale = Scale::sharp;
};

// Reads the environment. On a value outside its list, returns nothing and
// sets `error` to one line naming the variable and the values it takes.
std::optional<Settings> read_settings(std::string& error);

const char* adapter_name(Adapter a);  // the KALOSKOP_ADAPTER spelling

}  // namespace pc
