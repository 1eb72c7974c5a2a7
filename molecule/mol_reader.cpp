// The "*.mol" reader: a header line with the two counts, one fixed-column
// line per atom, one per bond.
#include <string>

#include "molecule/columns.h"
#include "molecule/model.h"
#include "molecule/numconv.h"
#include "molecule/readers.h"
#include "pc/dos/errors.h"
#include "pc/dos/textfile.h"

namespace molecule {

namespace {

uint8_t bond_colour(std::string_view kind) {
  if (kind == "DOUBLE  ") return 4;
  if (kind == "TRIPLE  ") return 1;
  if (kind == "AROMATIC") return 6;
  if (kind == "AMIDE   ") return 11;
  return 7;
}

// The atom a bond line names, or null when the number is no atom of the
// molecule (such a bond is left out).
ptatom atom_numbered(int32_t number) {
  return number >= 1 && number <= atomzahl ? Patom[number] : nullptr;
}

}  // namespace

ReadResult lies_ein_mol(std::string_view name) {
  pc::dos::TextFile file;
  if (ReadResult refused; !open_molecule(file, name, refused)) return refused;
  std::string line;
  pc::dos::check(pc::dos::read_line(file, line));

  if (columns(line, 7, 11) != "ATOMS" || columns(line, 20, 24) != "BONDS")
    return reject(file, "*.mol - File corrupted!");
  atomzahl = uint16_t(to_integer(columns(line, 2, 5)));
  bindzahl = uint16_t(to_integer(columns(line, 15, 18)));
  if (atomzahl > maxatoms || bindzahl > maxlines)
    return reject(file, "too many atoms in *.mol - file");

  make_pointerlist();
  for (int k = 1; k <= atomzahl; ++k) {
    pc::dos::check(pc::dos::read_line(file, line));
    tatom& atom = *Patom[k];
    // The file's first axis is the model's depth axis.
    atom.zk = to_decimal(columns(line, 13, 20));
    atom.yk = to_decimal(columns(line, 22, 29));
    atom.xk = to_decimal(columns(line, 31, 38));
    atom.element = columns(line, 7, 10);
  }

  const uint16_t promised = bindzahl;
  uint16_t kept = 0;
  for (int k = 1; k <= promised; ++k) {
    pc::dos::check(pc::dos::read_line(file, line));
    ptatom first = atom_numbered(to_integer(columns(line, 9, 11)));
    ptatom second = atom_numbered(to_integer(columns(line, 15, 17)));
    if (first == nullptr || second == nullptr) continue;
    tbind& bond = bind[++kept];
    bond.p1 = first;
    bond.p2 = second;
    bond.mehrfach = bond_colour(columns(line, 20, 27));
  }
  bindzahl = kept;

  pc::dos::check(pc::dos::close_text(file));
  return accepted();
}

}  // namespace molecule
