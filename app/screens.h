// The text screens that are not lists or forms: the red and green status
// lines and the title screen.
#pragma once

#include <string_view>

namespace app {

constexpr double version = 0.95;

void status(std::string_view message);    // red line, bell, waits for a key
void status_m(std::string_view message);  // green line, returns at once
void show_title();
void show_credits();

}  // namespace app
