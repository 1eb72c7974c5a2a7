// The parts of the reading beside babel.cpp, one concept each: the
// selections in a structure file's text, the unit cell of a crystal, the
// bonds to metals, and the library's own messages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert.h"

namespace OpenBabel {
class OBMol;
}

namespace molconv::reading {

// ---- selections (selections.cpp) ----

// The structure formats whose text the selections work on.
enum class Structure { none, pdb, pqr, mmcif, gro };

// What `text`, to be read as Open Babel's format `id`, is: a CIF counts as
// mmCIF when it holds macromolecular content (residues, chains, models).
Structure structure_of(const std::string& id, const std::string& text);

// One molecule to read: the text of one model with the selections made, in
// the format `format`, or why it is refused before anything is read.
struct Piece {
  std::string text;
  std::string format;
  std::string title;  // empty: the library's title of what it reads
  std::vector<std::string> warnings;
  std::string refusal;
  bool hydrogens_dropped = false;
  size_t waters = 0;                // water atoms kept
  std::vector<std::string> chains;  // the named chains kept
};

// The models asked for, each as a piece with the chains, alternate
// locations, waters and hydrogens chosen; the atom limit is checked here,
// before any bond is perceived, and a refusal names the selections that
// would let the molecule in. False with `error` when the file cannot meet a
// selection (no chain X, no model N). `dry_for_bonds`: the waters are left
// out by default, the structure having been found over the bond limit.
bool select(Structure kind, const std::string& text, const ReadOptions& options,
            std::vector<Piece>& pieces, std::string& error, bool dry_for_bonds = false);

// ---- cells (cells.cpp) ----

// The edges of the file's cell when it is a placeholder (under 2 angstroms,
// as NMR and electron microscopy entries write 1 x 1 x 1), else empty.
std::string placeholder_cell(OpenBabel::OBMol& mol);

// Builds one unit cell from the file's listed atoms and its symmetry, with
// bonds: a molecular crystal as whole molecules (each whose centre lies in
// the cell, bonds followed across the faces), a solid (a network or an ionic
// lattice) cut at the faces, its face, edge and corner atoms repeated on the
// far sides. False, with the reason in `note`, when no cell is built (no
// symmetry, a fill far over the viewer's limits); the molecule is then as
// listed.
bool build_cell(OpenBabel::OBMol& mol, std::string& note);

// ---- metals (metals.cpp) ----

bool is_metal(unsigned z);

// Bonds by distance for a molecule without (all) its bonds, metals
// included: the library's rule for the rest, then every contact of a metal
// within the sum of covalent radii plus 0.45 angstrom (the hapto bonds of a
// sandwich, six carbons to a ring) without the library's cap on bonds per
// atom. Bond orders are perceived without the metal bonds, so that a ring
// bound to a metal keeps its aromatic bonds; `aromatic` receives those bonds
// (atom numbers from 1, smaller first). Returns the number of metal bonds.
size_t connect(OpenBabel::OBMol& mol, bool keep_listed, std::vector<std::pair<int, int>>& aromatic);

// Two atoms closer than any bond allows (under 0.5 angstrom): the distance
// of the closest such pair, or a negative number when there is none.
double overlap(OpenBabel::OBMol& mol);

// ---- the library's messages (messages.cpp) ----

// Catches what the library writes to the standard output and error while
// alive (some of its readers print a line per atom there), to be handed on
// as warnings.
class LibraryOutput {
 public:
  LibraryOutput();
  ~LibraryOutput();
  LibraryOutput(const LibraryOutput&) = delete;
  LibraryOutput& operator=(const LibraryOutput&) = delete;
  // Ends the catching; the lines written, each once.
  std::vector<std::string> finish();

 private:
  int saved_out_ = -1, saved_err_ = -1, file_ = -1;
};

// Each distinct line once, in the order first seen, a repeated one with how
// often: "... (repeated 10,626 times)".
std::vector<std::string> counted(const std::vector<std::string>& lines);

// 10626 as "10,626".
std::string grouped(size_t n);

}  // namespace molconv::reading
