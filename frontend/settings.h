// The front end's own settings, read once from KALOSKOP_* environment
// variables beside the PC's: which host shows the program, the script it
// plays, where shots go, how the window enlarges the picture and whether
// it reports its pace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace frontend {

enum class Display : uint8_t { window, headless };
// How the window enlarges the picture: whole multiples then a smooth last
// fraction, whole multiples only (centred), or every pixel to the nearest.
enum class Scale : uint8_t { sharp, integer, nearest };

struct Settings {
  Display display = Display::window;
  std::string script;  // empty: none
  std::string shots;   // empty: the folder current at start
  Scale scale = Scale::sharp;
  bool stats = false;  // the window's frame counts and CPU share, once a second
};

// Reads the environment. On a value outside its list, returns nothing and
// sets `error` to one line naming the variable and the values it takes.
std::optional<Settings> read_settings(std::string& error);

}  // namespace frontend
