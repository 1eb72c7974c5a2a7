// The program: entry, main menu and molecule display, options, file list.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// The program's own main: module initialisations, the menu, the end.
// Returns the exit status (0); earlier ends go through pc::exit_program.
int kaloskop_main();

// ---- file list (filelist.cpp) ----
struct tfilelist {
  std::string files[256];  // 1..255, names of at most 12 characters
  int16_t count = 0;
  uint8_t sel = 1;
  int16_t offset = 0;
};
void read_dir(tfilelist& list, const std::string& pattern);
void sort_files(tfilelist& list);
void show_files(const tfilelist& list);

// ---- options (options.cpp) ----
void load_options();
void save_options();
void default_options();
uint8_t probe_grafmode();
bool setup_mouse();
bool check_path(const std::string& dir);
void show_options();
void option_keys(tfilelist& list);

// ---- menu (menu.cpp) ----
void menu();
void show_molecule();
bool test_files();
void lies_grafik();
void set_mypath();
void done();

}  // namespace app
