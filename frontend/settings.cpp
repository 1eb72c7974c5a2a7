/*
 * Starts from the defaults in Settings, lets each variable that is set override its field, and
 * stops at the first value outside its list.
 */
#include "frontend/settings.h"

#include "pc/settings.h"

namespace frontend {

std::optional<Settings> read_settings(std::string& error) {
  Settings s;
  error.clear();
  if (auto v = pc::setting("KALOSKOP_DISPLAY")) {
    // A value not listed uses the comma operator: error is assigned first, then the empty optional
    // is returned.
    if (*v == "window") s.display = Display::window;
    else if (*v == "headless") s.display = Display::headless;
    else return error = pc::bad_setting("KALOSKOP_DISPLAY", "window, headless"), std::nullopt;
  }
  // Script and shots are taken as they come; no check of the paths is made here.
  if (auto v = pc::setting("KALOSKOP_SCRIPT")) s.script = std::string(*v);
  if (auto v = pc::setting("KALOSKOP_SHOTS")) s.shots = std::string(*v);
  if (auto v = pc::setting("KALOSKOP_SCALE")) {
    if (*v == "sharp") s.scale = Scale::sharp;
    else if (*v == "integer") s.scale = Scale::integer;
    else if (*v == "nearest") s.scale = Scale::nearest;
    else return error = pc::bad_setting("KALOSKOP_SCALE", "sharp, integer, nearest"), std::nullopt;
  }
  if (auto v = pc::setting("KALOSKOP_STATS")) {
    if (*v == "1") s.stats = true;
    else if (*v == "0") s.stats = false;
    else return error = pc::bad_setting("KALOSKOP_STATS", "1, 0"), std::nullopt;
  }
  return s;
}

}  // namespace frontend
