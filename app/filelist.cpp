// The file list: the molecule files of the current type's data directory,
// sorted, in the window on the left of the menu.
#include "app/filelist.h"

#include <string>
#include <utility>

#include "app/options.h"
#include "app/screens.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/errors.h"
#include "state/globals.h"
#include "state/optrec.h"

namespace app {

// The menu, the options and the list share the state one layer below.
using namespace state;

namespace con = pc::console;

namespace {
constexpr size_t name_width = 12;
}  // namespace

void read_dir(tfilelist& list, const std::string& pattern) {
  list.count = 0;
  if (option.ftnum == filetype_mol || option.ftnum == filetype_dat) {
    const std::string_view dir =
        option.ftnum == filetype_mol ? option.molpath.view() : option.datpath.view();
    const std::string full = full_dir(dir);
    if (full.empty() || pc::dos::chdir(full) != 0) {
      // The directory has gone since it was checked: an empty list, and why.
      list.count = 1;
      list.files[1] = no_files;
      status(invalid_path);
      return;
    }
  }
  pc::dos::SearchRec rec;
  if (pc::dos::find_first(pattern, pc::dos::attr_any, rec) != 0) {
    list.count = 1;
    list.files[1] = no_files;
    return;
  }
  // The list has room for maxfiles names; further matches are left out.
  do {
    ++list.count;
    list.files[list.count] = rec.name.substr(0, name_width);
  } while (list.count < maxfiles && pc::dos::find_next(rec) == 0);
}

void sort_files(tfilelist& list) {
  news = true;
  // std::string compares by unsigned character codes, a prefix first.
  for (int i = 1; i <= list.count - 1; ++i)
    for (int j = list.count; j >= i + 1; --j)
      if (list.files[i] > list.files[j]) std::swap(list.files[i], list.files[j]);
}

void rescan(tfilelist& list) {
  read_dir(list, option.filetype.str());
  sort_files(list);
  news = true;
  list.sel = 1;
  list.offset = 0;
  show_files(list);
}

void show_files(const tfilelist& list) {
  con::window(14, 5, 27, 20);
  con::textbackground(1);
  con::textcolor(14);
  if (news) {
    con::clrscr();
    news = false;
  }
  con::gotoxy(1, 1);
  const int rows = list.count < list_rows ? list.count : list_rows;
  for (int i = 1; i <= rows; ++i) {
    const int entry = i + list.offset;
    // The invariants of the menu keep entry within 1..count; a list shown
    // out of step draws a blank row rather than read past it.
    const std::string& name =
        (entry >= 1 && entry <= list.count) ? list.files[entry] : std::string();
    con::textbackground(1);
    con::write(" ");
    con::textbackground(entry == list.sel ? 4 : 1);
    if (name.size() < name_width) con::write(std::string(name_width - name.size(), ' '));
    con::write(name);
    if (i < rows) con::gotoxy(1, i + 1);
  }
}

}  // namespace app
