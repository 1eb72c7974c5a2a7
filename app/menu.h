// The program's spine: the module start-up, the main menu with its file
// list keys and mouse steps, the molecule display and the orderly end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/filelist.h"
#include "molecule/readers.h"

namespace app {

// The program's own main: module initialisations, the menu, the end.
// Returns the exit status (0); earlier ends go through pc::exit_program.
int kaloskop_main();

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
// The reader of the current file type on `name`; a refusal is shown on the
// red line.
molecule::ReadResult read_molecule(const std::string& name);
// The home directory for a program path: its directory without the last
// separator; "c:\kaloskop" when that is empty or the tool directory.
std::string home_from_program_path(std::string_view program, std::string_view tooldir);
// Reads `fname` and, when read, shows it until the user leaves the view;
// returns what the read made of the file.
molecule::ReadResult show_molecule();
bool test_files();
void lies_grafik();
void set_mypath();
void done();

}  // namespace app
