// The options: loading, defaulting and saving kaloskop.cfg, the probe for a
// resolution with two pages, the mouse set-up and the options window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/optrec.h"

namespace app {

void load_options();
void save_options();
void default_options();
uint8_t probe_grafmode();
// The record as read from kaloskop.cfg (534 bytes): Booleans normalised,
// and file type, input device and resolution outside their tables marked
// for their defaults (false for each such field).
struct tloaded_fields {
  bool ftnum_ok, idnum_ok, resol_ok;
};
tloaded_fields decode_options(const uint8_t* bytes, state::toptions& record);
// The 534 bytes stored for a record: the string fields' unused bytes zero.
void encode_options(const state::toptions& record, uint8_t* bytes);
constexpr std::string_view cfg_name = "kaloskop.cfg";
constexpr std::string_view cfg_new_name = "KALOSKOP.NEW";
bool setup_mouse();
// The longest path the options record holds.
constexpr size_t max_path = 255;
// The full DOS form of a data path ("C:\...", no "." or ".."), a relative
// one taken from the home directory; empty when it cannot be entered. The
// current directory stays as it was. The record keeps a path as the user
// typed it and every use resolves it here, so a relative path names the
// same folder from wherever the menu stands, and after the home has moved.
std::string full_dir(std::string_view dir);
// Whether the data path can be entered and its full form fits the record;
// false after a red line saying why. The path itself is not changed.
bool check_path(std::string_view path);
// The red line for a data path that cannot be entered.
constexpr const char* invalid_path =
    "invalid path specified - edit path and/or save configuration.";
void show_options();

}  // namespace app
