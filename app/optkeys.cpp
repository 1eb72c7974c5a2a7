// The option keys of the main menu and the editor of the data paths.
#include "app/optkeys.h"

#include <string>

#include "app/filelist.h"
#include "app/options.h"
#include "app/screens.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/errors.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "textui/eingabe.h"
#include "textui/texthelp.h"

namespace app {

// The menu, the options and the list share the state one layer below.
using namespace state;

namespace con = pc::console;

namespace {

// One path: the prompt on row 24 and the editor, until the directory can be
// entered; it is kept as typed. A rejection's red line stands until a key,
// then the prompt returns. A path longer than the field scrolls in it.
template <int N>
void edit_path(std::string_view prompt, molecule::ShortString<N>& path) {
  do {
    con::window(1, 24, 79, 24);
    con::textcolor(14);
    con::textbackground(0);
    con::clrscr();
    con::textbackground(2);
    con::write(prompt);
    path = textui::edit(22, 1, path.view(), 57, N);
  } while (!check_path(path.view()));
}

void edit_paths(tfilelist& list) {
  con::window(1, 24, 79, 24);
  con::textcolor(14);
  textui::low_cursor();
  edit_path("path to *.mol files: ", option.molpath);
  edit_path("path to *.dat files: ", option.datpath);
  con::window(1, 24, 79, 24);
  con::textbackground(0);
  con::clrscr();
  rescan(list);
  textui::cursor_off();
  show_options();
}

void read_docfile(tfilelist& list) {
  con::window(1, 1, 80, 25);
  con::clrscr();
  con::textcolor(7);
  con::textbackground(1);
  textui::show_help();
  con::window(1, 1, 80, 25);
  con::clrscr();
  show_title();
  news = true;
  list.sel = 1;
  list.offset = 0;
  show_files(list);
  show_options();
}

// Bonds and atoms: a key switches its own drawing on, or off while the
// other one is switched on, so the picture never goes empty.
void switch_drawn(bool& own, bool& other) {
  if (!own) {
    own = true;
  } else {
    own = false;
    other = true;
  }
}

}  // namespace

void option_keys(tfilelist& list) {
  switch (taste) {
    case 'i':
      ++option.idnum;
      if (option.idnum > device_mouse) option.idnum = device_keyboard;
      if (option.idnum == device_mouse) {
        show_options();
        setup_mouse();
      }
      show_options();
      taste = key_none;
      break;
    case 'r':
      ++option.resol;
      if (option.resol > 3) option.resol = 0;
      show_options();
      grafmode = option.resol;
      taste = key_none;
      break;
    case 'f':
      ++option.ftnum;
      if (option.ftnum > filetype_dat) option.ftnum = filetype_mol;
      show_options();
      // The scan makes the type's directory current.
      rescan(list);
      taste = key_none;
      break;
    case 'b':
      switch_drawn(option.bonds, option.atoms);
      show_options();
      taste = key_neutral;
      break;
    case 'a':
      switch_drawn(option.atoms, option.bonds);
      show_options();
      taste = key_neutral;
      break;
    case 's':
      save_options();
      taste = key_neutral;
      break;
    case 'c':
      option.center = !option.center;
      show_options();
      taste = key_neutral;
      break;
    case 'R':
      read_docfile(list);
      taste = key_neutral;
      break;
    case 'e':
      edit_paths(list);
      taste = key_neutral;
      break;
    case 'C': show_credits(); break;
    default: break;
  }
}

}  // namespace app
