/*
 * Loads the element table into a heap array that the lookup then scans from entry 1 upward.
 * read_perisys has to run before element_entry, which otherwise finds nothing; free_perisys brings
 * back that state, and a later read_perisys allocates afresh.
 */
#include "molecule/elements.h"

#include <new>
#include <string>

#include "molecule/columns.h"
#include "molecule/model.h"
#include "molecule/numconv.h"
#include "pc/dos/errors.h"
#include "pc/dos/files.h"
#include "pc/dos/textfile.h"

namespace molecule {

// One line of the table: name in 1-4, colour offset in 8-10, size factor in
// 13-16, "*.dat" symbol in 20-21.
static void read_entry(const std::string& line, telement& entry) {
  entry.bezeich = columns(line, 1, 4);
  entry.farbe = int16_t(to_integer(columns(line, 8, 10)));
  entry.groesse = to_decimal(columns(line, 13, 16));
  std::string symbol(columns(line, 20, 21));
  // A line ending at column 20 yields "C", stored as "C " to equal the key element_entry pads.
  if (symbol.size() == 1) symbol += ' ';  // one-letter symbols compare as letter and blank
  entry.symbol = symbol;
}

void read_perisys() {
  // A repeated call refills the existing array, so pointers into it stay valid.
  if (element == nullptr) {
    element = new (std::nothrow) telement[maxele + 1];
    if (element == nullptr) pc::dos::halt(pc::dos::heap_overflow);
  }
  pc::dos::TextFile table;
  pc::dos::check(pc::dos::open_text(table, "kaloskop.tab"));
  std::string line;
  pc::dos::check(pc::dos::read_line(table, line));  // the heading
  for (int i = 1; i <= maxele; ++i) {
    pc::dos::check(pc::dos::read_line(table, line));
    read_entry(line, element[i]);
  }
  pc::dos::check(pc::dos::close_text(table));
}

void free_perisys() {
  delete[] element;
  element = nullptr;
}

int element_entry(std::string_view name, bool dat) {
  if (element == nullptr || name.empty()) return 0;
  std::string key(name);
  if (!dat) {
    for (char& ch : key)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  } else if (key.size() == 1) {
    key += ' ';
  }
  for (int j = 1; j <= maxele; ++j) {
    const telement& e = element[j];
    // Only the low byte counts, so -1 is skipped like 255. Lengths must agree too: "C" does not
    // match "C   ". The lowest matching index wins.
    if ((e.farbe & 0xFF) != 255 && (dat ? e.symbol == key : e.bezeich == key)) return j;
  }
  return 0;
}

}  // namespace molecule
