// The molecule converter: reads molecule files as users have them (Open
// Babel's Alchemy output, XYZ) and writes the viewer's two formats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace molconv {

struct Atom {
  std::string type;  // Alchemy atom type (C2, NPL3, CL ...) or element symbol
  double x = 0, y = 0, z = 0;
};

struct Bond {
  int a = 0, b = 0;   // atom numbers from 1
  std::string kind;   // SINGLE, DOUBLE, TRIPLE, AROMATIC, AMIDE (upper case)
};

struct Molecule {
  std::string name;  // used for the chemical_name line of "*.dat"
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
};

// The viewer's capacities.
constexpr int max_atoms = 1000;
constexpr int max_bonds = 1000;
constexpr int max_mol_atom_number = 999;  // three columns in a bond line
constexpr int max_dat_bond_lines = 2001;

enum class Format { alchemy, xyz };

// Readers: false with a one-line `error` when the text is not that format.
bool read_alchemy(std::string_view text, Molecule& m, std::string& error);
// XYZ carries no bonds; the molecule gets none (bonds are never guessed
// from distances).
bool read_xyz(std::string_view text, Molecule& m, std::string& error);
bool read_molecule(std::string_view text, Format format, Molecule& m, std::string& error);
// The format by file name (.alc, .xyz), else by the first line.
Format guess_format(std::string_view path, std::string_view text);

// Writers: the whole file (CR LF line ends), or false with `error` when the
// molecule does not fit the format.
bool write_mol(const Molecule& m, std::string& out, std::string& error);
bool write_dat(const Molecule& m, std::string& out, std::string& error);

// The element symbol of an Alchemy atom type or an XYZ element field, as
// written in the periodic table ("C" for C2 and CAR, "N" for NPL3, "Cl" for
// CL, "Fe" for FE, "Du" for the dummy atom).
std::string element_symbol(std::string_view type);
// The padded 8-column bond kind of "*.mol" for a kind as Alchemy writes it.
std::string mol_bond_kind(std::string_view kind);

// Writes `content` to `path` through a temporary file renamed on success,
// so a failure never leaves a partial file. False with `error` on failure.
bool write_file_atomically(const std::string& path, const std::string& content,
                           std::string& error);

}  // namespace molconv
