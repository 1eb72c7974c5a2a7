// The program's spine: the module start-up, the main menu with its file
// list keys and mouse steps, the molecule display and the orderly end.
#include "app/menu.h"

#include <string>

#include "app/filelist.h"
#include "app/options.h"
#include "app/optkeys.h"
#include "app/screens.h"
#include "fastgraf/fastgraf.h"
#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/errors.h"
#include "pc/dos/files.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "textui/eingabe.h"
#include "textui/mouse.h"
#include "textui/test386.h"
#include "textui/texthelp.h"

#ifndef KALOSKOP_TOOLDIR
#define KALOSKOP_TOOLDIR ""
#endif

namespace app {

// The menu, the options and the list share the state one layer below.
using namespace state;

namespace con = pc::console;
namespace dos = pc::dos;

namespace {

namespace keys = pc::keys;
namespace scan = pc::keys::scan;
constexpr const char* datafiles[5] = {"", "KALOSKOP.BTM", "KALOSKOP.PAL", "KALOSKOP.DOC",
                                      "KALOSKOP.TAB"};

void move_up(tfilelist& list) {
  if (list.sel <= 1) return;
  --list.sel;
  if (list.sel < list.offset + 1) --list.offset;
  show_files(list);
}

void move_down(tfilelist& list) {
  if (list.sel >= list.count) return;
  ++list.sel;
  if (list.sel > list.offset + list_rows) ++list.offset;
  show_files(list);
}

}  // namespace

int kaloskop_main() {
  textui::init_test386();
  con::window(1, 1, 80, 25);
  con::textcolor(7);
  con::textbackground(0);
  fastgraf::init_driver();
  textui::init_eingabe();
  con::delay(1000);
  menu();
  done();
  return 0;
}

std::string home_from_program_path(std::string_view program, std::string_view tooldir) {
  // The directory part ends at the last separator (or a drive's colon).
  const size_t cut = program.find_last_of("\\/:");
  std::string home =
      cut == std::string_view::npos ? std::string() : std::string(program.substr(0, cut + 1));
  if (!home.empty()) home.pop_back();
  if (home.empty() || home == tooldir) home = "c:\\kaloskop";
  return home;
}

void set_mypath() { mypath = home_from_program_path(dos::program_path(), KALOSKOP_TOOLDIR); }

bool test_files() {
  bool all = true;
  for (int i = 1; i <= 4; ++i) {
    dos::File f;
    const uint16_t error = dos::open_read(f, datafiles[i]);
    if (error == dos::file_not_found || error == dos::path_not_found) {
      con::writeln_std(std::string("Error: ") + datafiles[i] + " not found!");
      all = false;
    } else if (error != 0) {
      // There, but a directory or not readable: "not found" would mislead.
      con::writeln_std(std::string("Error: cannot read ") + datafiles[i] + " (" +
                       dos::open_failure(datafiles[i], error) + ")!");
      all = false;
    } else {
      dos::close(f);
    }
  }
  return all;
}

void lies_grafik() {
  dos::File f;
  fastgraf::OpenBTM(f, "kaloskop");
  // The file holds the largest ball first.
  for (int k = maxblob; k >= 1; --k) blob[k] = fastgraf::LoadBitmapBTM(f);
  fastgraf::CloseBTM(f);
  // A damaged sprite file would leave atoms without balls: say so and stop,
  // as for a missing file.
  for (int k = 1; k <= maxblob; ++k) {
    if (blob[k] == nullptr) {
      con::writeln_std("Error: KALOSKOP.BTM damaged!");
      pc::exit_program(0);
    }
  }
  fastgraf::LoadPalette(palette, "kaloskop");
}

void startup(tfilelist& list) {
  set_mypath();
  // The record stores the home directory as a data path; a longer one
  // would be cut to some other directory.
  if (mypath.size() > max_path) {
    con::writeln_std("Error: the path of the home directory is longer than " +
                     std::to_string(max_path) + " characters!");
    pc::exit_program(1);
  }
  dos::check(dos::chdir(mypath));
  if (!test_files()) pc::exit_program(0);
  scene::make_sintab();
  lies_grafik();
  load_options();
  textui::cursor_off();
  molecule::read_perisys();
  textui::load_help("KALOSKOP");
  read_dir(list, option.filetype.str());
  sort_files(list);
  list.sel = 1;
  list.offset = 0;
  show_title();
  show_files(list);
  show_options();
  taste = key_neutral;
}

void list_key(tfilelist& list, uint8_t scan) {
  switch (scan) {
    case scan::up: move_up(list); break;
    case scan::down: move_down(list); break;
    case scan::home:
      list.sel = 1;
      list.offset = 0;
      show_files(list);
      break;
    case scan::end:
      list.sel = uint8_t(list.count);
      list.offset = list.count < list_rows ? 0 : int16_t(list.count - list_rows);
      show_files(list);
      break;
    default: break;
  }
}

bool button_held[2] = {false, false};

void show_selected(tfilelist& list) {
  fname = list.files[list.sel];
  status_m("calculating...");
  const molecule::ReadResult result = show_molecule();
  button_held[0] = textui::Button[0];
  button_held[1] = textui::Button[1];
  show_title();
  textui::cursor_off();
  // An entry that could not be opened has changed since the list was
  // drawn: the list is read again rather than shown as it was.
  if (result.not_opened) {
    rescan(list);
  } else {
    show_files(list);
  }
  show_options();
  // Every way out of the display leaves a neutral key; this is the guard
  // that Enter is never repeated by the loop.
  if (taste == keys::enter) taste = key_none;
}

void mouse_menu(tfilelist& list, int16_t& up_moves, int16_t& down_moves) {
  int16_t xmov = 0, ymov = 0;
  textui::Get_Mouse_Movement(xmov, ymov);
  textui::Get_Mouse();
  if (ymov < 0) {
    ++up_moves;
    down_moves = 0;
    if (list.sel > 1 && up_moves > 2) {
      move_up(list);
      up_moves = 0;
    }
  }
  if (ymov > 0) {
    ++down_moves;
    up_moves = 0;
    if (list.sel < list.count && down_moves > 2) {
      move_down(list);
      down_moves = 0;
    }
  }
  for (int b = 0; b < 2; ++b)
    if (!textui::Button[b]) button_held[b] = false;
  if (textui::Button[1] && !button_held[1]) {
    move_down(list);
    con::delay(700);
  }
  if (textui::Button[0] && !button_held[0]) show_selected(list);
}

void menu() {
  tfilelist list;
  int16_t up_moves = 0, down_moves = 0;
  startup(list);
  do {
    if (option.idnum == device_mouse) textui::Get_Mouse();
  } while (!con::keypressed() && !textui::Mouse_Moved);
  do {
    if (con::keypressed()) taste = con::readkey();
    if (taste == 0) {
      // Only the list keys act; no other extended key may reach the option
      // keys as the letter its scan code happens to equal.
      list_key(list, con::readkey());
      taste = key_none;
    } else if (taste == keys::enter) {
      show_selected(list);
    }
    option_keys(list);
    if (option.idnum == device_mouse) mouse_menu(list, up_moves, down_moves);
  } while (taste != keys::ctrl_q);
}

molecule::ReadResult read_molecule(const std::string& name) {
  if (name == no_files) {
    news = true;
    taste = key_none;
    return {};
  }
  molecule::ReadResult result;
  if (option.filetype == extname[filetype_mol]) result = molecule::lies_ein_mol(name);
  if (option.filetype == extname[filetype_dat]) result = molecule::lies_ein_dat(name);
  if (!result.read && !result.refusal.empty()) status(result.refusal);
  return result;
}

molecule::ReadResult show_molecule() {
  const molecule::ReadResult read = read_molecule(fname);
  if (!read.read) return read;
  scene::first[0] = true;
  scene::first[1] = true;
  scene::init();
  if (!scene::erfolg || fastgraf::numpages < 2) {
    // No second page to draw on: the display does not start.
    fastgraf::CloseGraph();
    molecule::delete_pointerlist();
    const char* const res = grafmode <= 3 ? grafres[grafmode] : "this";
    status(std::string("resolution ") + res +
           " not available with two pages - choose another with r");
    news = true;
    return read;
  }
  scene::user();
  fastgraf::CloseGraph();
  molecule::delete_pointerlist();
  news = true;
  return read;
}

void done() {
  dos::check(dos::chdir(mypath));
  molecule::free_perisys();
  textui::free_help();
  textui::low_cursor();
  con::window(1, 1, 80, 25);
  con::textcolor(7);
  con::textbackground(0);
  con::clrscr();
  con::writeln_std("Kaloskop terminated.");
}

}  // namespace app
