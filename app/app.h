// The program: entry, main menu and molecule display, options, file list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/globals.h"
#include "state/optrec.h"

namespace app {

// The menu owns the state it shares with the viewing loop: the options
// record, the current key and the redraw flag live one layer below.
using namespace state;

// The program's own main: module initialisations, the menu, the end.
// Returns the exit status (0); earlier ends go through pc::exit_program.
int kaloskop_main();

// ---- file list (filelist.cpp) ----
constexpr int maxfiles = 255;                  // a scan keeps the first 255 matches
constexpr const char* no_files = "No files!";  // the entry of an empty list
struct tfilelist {
  std::string files[256];  // 1..255, names of at most 12 characters
  int16_t count = 0;
  uint8_t sel = 1;
  int16_t offset = 0;
};
void read_dir(tfilelist& list, const std::string& pattern);
void sort_files(tfilelist& list);
void show_files(const tfilelist& list);
// Scans and sorts the current type's directory afresh, selects the first
// entry and redraws the list.
void rescan(tfilelist& list);

// ---- options (options.cpp) ----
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
tloaded_fields decode_options(const uint8_t* bytes, toptions& record);
// The 534 bytes stored for a record: the string fields' unused bytes zero.
void encode_options(const toptions& record, uint8_t* bytes);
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
bool settle_path(ShortString<255>& path);
// The red line for a data path that cannot be entered.
constexpr const char* invalid_path =
    "invalid path specified - edit path and/or save configuration.";
void show_options();
void option_keys(tfilelist& list);

// ---- menu (menu.cpp) ----
constexpr int list_rows = 16;  // rows of the file list window
void menu();
void startup(tfilelist& list);
// The list keys Up, Down, Home, End by scan code; other codes do nothing.
void list_key(tfilelist& list, uint8_t scan);
// Enter (and the left mouse button): display the selected file, redraw.
void show_selected(tfilelist& list);
// A button held down when the display ended counts for the menu only once
// it has been released and pressed again (0 left, 1 right).
extern bool button_held[2];
void mouse_menu(tfilelist& list, int16_t& up_moves, int16_t& down_moves);
bool read_molecule(const std::string& name);
// The home directory for a program path: its directory without the last
// separator; "c:\kaloskop" when that is empty or the tool directory.
std::string home_from_program_path(std::string_view program, std::string_view tooldir);
void show_molecule();
bool test_files();
void lies_grafik();
void set_mypath();
void done();

}  // namespace app
