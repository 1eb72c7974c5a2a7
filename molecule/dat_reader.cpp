// The "*.dat" reader: fact lines whose fields are found by counting
// delimiters. The atom count stands after the bonds, so a counting pass
// comes before the reading pass.
#include <string>

#include "molecule/model.h"
#include "molecule/numconv.h"
#include "molecule/readers.h"
#include "pc/dos/errors.h"
#include "pc/dos/textfile.h"

namespace molecule {

namespace {

// Every bond line the count check lets through (2001 of them) has its entry.
constexpr int max_bond_lines = 2 * maxlines + 1;

struct bond_line {
  int16_t a, b;
  bool keep;
};
bond_line bond_lines[max_bond_lines + 1];  // entries 1..count

// The text after the k-th opening delimiter, up to the next closing one;
// empty when no closing delimiter follows.
std::string_view cut_field(std::string_view t, int k, char opening, char closing) {
  for (int i = 0; i < k; ++i) {
    size_t at = t.find(opening);
    if (at != std::string_view::npos) t.remove_prefix(at + 1);
  }
  size_t end = t.find(closing);
  return end == std::string_view::npos ? std::string_view{} : t.substr(0, end);
}

bool starts_with(std::string_view line, std::string_view word) { return line.starts_with(word); }

// A bond line begins with "chemical" and has no ",0" as its 5th- and
// 4th-last characters (trailing blanks count).
bool is_bond_line(std::string_view line) {
  return starts_with(line, "chemical") && line.substr(line.size() - 5, 2) != ",0";
}

bool is_atom(int32_t number) { return number >= 1 && number <= atomzahl; }

void next_line(pc::dos::TextFile& file, std::string& line) {
  pc::dos::check(pc::dos::read_line(file, line));
}

// Reads the bond lines into the buffer; returns how many of them name two
// atoms of the molecule. A line naming anything else is passed over.
int read_bond_lines(pc::dos::TextFile& file, int count) {
  std::string line;
  int stored = 0;
  for (int j = 1; j <= count; ++j) {
    next_line(file, line);
    int32_t a = to_integer(cut_field(line, 2, '(', ','));
    int32_t b = to_integer(cut_field(line, 5, ',', ')'));
    if (!is_atom(a) || !is_atom(b)) continue;
    Patom[a]->element = cut_field(line, 1, '"', '"');  // keeps the first 4 characters
    bond_lines[++stored] = {int16_t(a), int16_t(b), true};
  }
  return stored;
}

// A bond listed from both ends: the earlier of the two lines goes.
void merge_pairs(int count) {
  for (int j = 1; j < count; ++j)
    for (int i = j + 1; i <= count; ++i)
      if (bond_lines[j].a == bond_lines[i].b && bond_lines[j].b == bond_lines[i].a)
        bond_lines[j].keep = false;
}

int kept_bonds(int count) {
  int kept = 0;
  for (int j = 1; j <= count; ++j) kept += bond_lines[j].keep;
  return kept;
}

void read_atom_lines(pc::dos::TextFile& file) {
  std::string line;
  for (int k = 1; k <= atomzahl; ++k) {
    do next_line(file, line);
    while (starts_with(line, "chemical"));  // the terminator, for instance
    int32_t s = to_integer(cut_field(line, 1, '(', ','));
    if (!is_atom(s)) continue;
    // The file holds 2000 times the model coordinates.
    tatom& atom = *Patom[s];
    atom.xk = to_decimal(cut_field(line, 2, '(', ',')) / 2000;
    atom.yk = to_decimal(cut_field(line, 2, ',', ',')) / 2000;
    atom.zk = to_decimal(cut_field(line, 3, ',', ',')) / 2000;
  }
}

}  // namespace

ReadResult lies_ein_dat(std::string_view name) {
  pc::dos::TextFile file;
  if (ReadResult refused; !open_molecule(file, name, refused)) return refused;
  std::string line;
  next_line(file, line);
  if (!starts_with(line, "chemical_name")) return reject(file, "*.dat file corrupted");

  bindzahl = 0;
  atomzahl = 0;
  next_line(file, line);
  if (!starts_with(line, "chemical")) return reject(file, "file format not supported!");

  // Counted wide: a file of very many bond lines must not wrap the count
  // into an acceptable one. The file's end gives empty lines, which end the block.
  uint32_t bond_line_count = 0;
  while (is_bond_line(line)) {
    next_line(file, line);
    ++bond_line_count;
  }
  bool found_count = false;
  while (!found_count && !pc::dos::text_eof(file)) {
    next_line(file, line);
    found_count = starts_with(line, "atom_count");
  }
  if (!found_count) return reject(file, "*.dat file corrupted");
  // The count line gives one more than the number of atoms. It is checked
  // before it is narrowed to 16 bits, so that no huge count wraps into range.
  const int32_t count = to_integer(cut_field(line, 1, '(', ')'));
  if (bond_line_count / 2 > maxlines || count < 1 || count > maxatoms + 1)
    return reject(file, "too many atoms or bonds!");
  atomzahl = uint16_t(count - 1);

  make_pointerlist();
  pc::dos::check(pc::dos::rewind(file));
  next_line(file, line);
  int stored = read_bond_lines(file, int(bond_line_count));
  merge_pairs(stored);
  if (kept_bonds(stored) > maxlines) {
    // More different bonds than the bond list holds: nothing is kept.
    delete_pointerlist();
    return reject(file, "too many atoms or bonds!");
  }
  bindzahl = 0;
  for (int j = 1; j <= stored; ++j) {
    if (!bond_lines[j].keep) continue;
    tbind& bond = bind[++bindzahl];
    bond.p1 = Patom[bond_lines[j].a];
    bond.p2 = Patom[bond_lines[j].b];
    bond.mehrfach = 7;
  }
  read_atom_lines(file);

  pc::dos::check(pc::dos::close_text(file));
  return accepted();
}

}  // namespace molecule
