// The options: loading, defaulting and saving kaloskop.cfg, the probe for a
// resolution with two pages, the mouse set-up and the options window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "molecule/shortstring.h"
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
// The full DOS form of a directory ("C:\...", no "." or ".."), a relative
// one taken from the home directory; empty when it cannot be entered. The
// current directory stays as it was.
std::string full_dir(std::string_view dir);
// Replaces `path` by its full form; false, after a red line saying why,
// when it cannot be entered or its full form does not fit the record.
bool settle_path(molecule::ShortString<255>& path);
// The red line for a data path that cannot be entered.
constexpr const char* invalid_path =
    "invalid path specified - edit path and/or save configuration.";
void show_options();

}  // namespace app
