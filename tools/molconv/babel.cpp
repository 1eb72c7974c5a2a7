// Reading through Open Babel: every format the library reads, each molecule
// of a file completed so that the viewer can show it (bonds, 3-D
// coordinates, a crystal's unit cell) and told what was guessed or lost.
#include <omp.h>
#include <openbabel/atom.h>
#include <openbabel/bond.h>
#include <openbabel/builder.h>
#include <openbabel/data.h>
#include <openbabel/elements.h>
#include <openbabel/forcefield.h>
#include <openbabel/generic.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/oberror.h>
#include <openbabel/obiter.h>
#include <openbabel/op.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert.h"

namespace molconv {

namespace {

using namespace OpenBabel;

// Formats whose bond tables, when present, usually cover only part of the
// molecule (a PDB file lists CONECT records for its hetero groups only):
// bonds by distance are added to what they list.
bool bonds_often_partial(const std::string& id) {
  static const std::set<std::string> ids = {"pdb", "ent", "pqr", "cif", "mcif", "mmcif"};
  return ids.count(id) != 0;
}

// The Alchemy types that KALOSKOP.TAB knows; other atoms get their symbol.
bool known_type(const std::string& type) {
  static const std::set<std::string> types = {"C1",   "C2",  "C3",  "CAR", "N1", "N2", "N3",
                                              "NPL3", "N3+", "NAM", "NAR", "O2", "O3", "P3",
                                              "P4",   "S2",  "S3",  "SO",  "SO2"};
  return types.count(type) != 0;
}

// Elements up to this number have an entry of their own in KALOSKOP.TAB.
constexpr unsigned last_tabled_element = 106;

std::string symbol_of(unsigned z) {
  if (z == 0) return "Du";
  const char* s = OBElements::GetSymbol(z);
  return s != nullptr && *s != '\0' ? s : "Du";
}

std::string alchemy_type(OBAtom& atom, OBTypeTable& types) {
  const unsigned z = atom.GetAtomicNum();
  const std::string symbol = upper(symbol_of(z));
  if (z == 6 || z == 7 || z == 8 || z == 15 || z == 16) {
    std::string type;
    if (types.Translate(type, atom.GetType()) && known_type(type) && type[0] == symbol[0])
      return type;
  }
  return symbol;
}

// C(=O)-N, also where the nitrogen's hydrogens are missing (a protein from
// X-ray data), which Open Babel's own test would pass over.
bool is_amide(OBBond& bond) {
  if (bond.GetBondOrder() != 1 || bond.IsAromatic()) return false;
  OBAtom* c = bond.GetBeginAtom();
  OBAtom* n = bond.GetEndAtom();
  if (c->GetAtomicNum() == 7) std::swap(c, n);
  if (c->GetAtomicNum() != 6 || n->GetAtomicNum() != 7 || n->IsAromatic()) return false;
  FOR_BONDS_OF_ATOM(b, c) {
    if (b->GetBondOrder() == 2 && b->GetNbrAtom(c)->GetAtomicNum() == 8) return true;
  }
  return false;
}

std::string bond_kind(OBBond& bond) {
  if (is_amide(bond)) return "AMIDE";
  if (bond.IsAromatic()) return "AROMATIC";
  switch (bond.GetBondOrder()) {
    case 2: return "DOUBLE";
    case 3: return "TRIPLE";
    case 5: return "AROMATIC";
    default: return "SINGLE";
  }
}

// Open Babel's messages of one level since the log was last cleared, each
// cut to its text (the library frames them with banner lines).
std::vector<std::string> library_messages(obMessageLevel level) {
  std::vector<std::string> out;
  for (const std::string& m : obErrorLog.GetMessagesOfLevel(level)) {
    std::istringstream lines(m);
    std::string line, text;
    while (std::getline(lines, line)) {
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.find("====") != std::string::npos ||
          line.find("*** Open Babel") != std::string::npos)
        continue;
      if (!text.empty()) text += ' ';
      text.append(line, start);
    }
    if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
  }
  return out;
}

unsigned hydrogen_count(OBMol& mol) {
  unsigned n = 0;
  FOR_ATOMS_OF_MOL(a, mol) n += a->GetAtomicNum() == 1;
  return n;
}

bool all_at_origin(OBMol& mol) {
  FOR_ATOMS_OF_MOL(a, mol)
  if (a->GetX() != 0 || a->GetY() != 0 || a->GetZ() != 0) return false;
  return true;
}

// Gives a 0-D or 2-D molecule 3-D coordinates: Open Babel's builder from
// ring and fragment templates, hydrogens added, then a short relaxation with
// a force field (MMFF94, or UFF for what it cannot type, metals for one).
bool make_3d(OBMol& mol) {
  OBBuilder builder;
  if (!builder.Build(mol, false)) return false;
  mol.AddHydrogens(false, false);
  mol.SetDimension(3);
  for (const char* name : {"MMFF94", "UFF"}) {
    OBForceField* ff = OBForceField::FindForceField(name);
    if (ff == nullptr) continue;
    ff->SetLogLevel(OBFF_LOGLVL_NONE);
    if (!ff->Setup(mol)) continue;
    ff->SteepestDescent(250, 1.0e-4);
    ff->ConjugateGradients(250, 1.0e-6);
    ff->GetCoordinates(mol);
    break;
  }
  return true;
}

std::string count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A crystal: the unit cell filled by its symmetry, atoms on its faces, edges
// and corners also shown on the far side (as pictures of unit cells show
// them), then handled as a plain molecule.
bool fill_unit_cell(OBMol& mol, std::string& note) {
  OBUnitCell* cell = static_cast<OBUnitCell*>(mol.GetData(OBGenericDataType::UnitCell));
  if (cell == nullptr || mol.NumAtoms() == 0) return false;
  const unsigned listed = mol.NumAtoms();
  OBOp* fill = OBOp::FindType("fillUC");
  if (fill != nullptr) fill->Do(&mol, "strict");
  const OBUnitCell copy = *cell;
  constexpr double edge = 1e-3;
  std::vector<std::pair<unsigned, vector3>> images;
  FOR_ATOMS_OF_MOL(a, mol) {
    const vector3 f = copy.CartesianToFractional(a->GetVector());
    double w[3] = {f.x(), f.y(), f.z()};
    for (double& v : w) {
      v -= std::floor(v);
      if (v > 1 - edge) v -= 1;
    }
    // Just below 1 counts as 0: the atom moves there, its image to 1.
    a->SetVector(copy.FractionalToCartesian(vector3(w[0], w[1], w[2])));
    for (int mask = 1; mask < 8; ++mask) {
      double g[3] = {w[0], w[1], w[2]};
      bool on_edges = true;
      for (int k = 0; k < 3; ++k)
        if (mask & (1 << k)) {
          if (std::fabs(g[k]) > edge) on_edges = false;
          g[k] += 1;
        }
      if (on_edges)
        images.push_back(
            {a->GetAtomicNum(), copy.FractionalToCartesian(vector3(g[0], g[1], g[2]))});
    }
  }
  for (const auto& [z, where] : images) {
    OBAtom* atom = mol.NewAtom();
    atom->SetAtomicNum(z);
    atom->SetVector(where);
  }
  mol.DeleteData(OBGenericDataType::UnitCell);
  mol.SetPeriodicMol(false);
  note = "a crystal: one unit cell from the " + count(listed, "atom", "atoms") +
         " the file lists: " + count(mol.NumAtoms() - images.size(), "atom", "atoms") + " and " +
         std::to_string(images.size()) + " repeated on the far faces, edges and corners";
  return true;
}

// Bonds by distance for a crystal: Open Babel's rule (covalent radii plus
// 0.45 angstrom) without its cap on bonds per atom, which would leave an
// ionic lattice (each Na among six Cl) with one bond per ion.
void connect_lattice(OBMol& mol) {
  std::vector<OBAtom*> atoms;
  FOR_ATOMS_OF_MOL(a, mol) atoms.push_back(&*a);
  if (atoms.size() > size_t(4 * max_atoms)) return;  // refused for its size anyway
  for (size_t i = 0; i < atoms.size(); ++i)
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const double reach = OBElements::GetCovalentRad(atoms[i]->GetAtomicNum()) +
                           OBElements::GetCovalentRad(atoms[j]->GetAtomicNum()) + 0.45;
      const double d2 = atoms[i]->GetVector().distSq(atoms[j]->GetVector());
      if (d2 > 0.16 && d2 < reach * reach && mol.GetBond(atoms[i], atoms[j]) == nullptr)
        mol.AddBond(int(atoms[i]->GetIdx()), int(atoms[j]->GetIdx()), 1);
    }
}

void complete(OBMol& mol, const std::string& format, const ReadOptions& options, Converted& c) {
  std::vector<std::string>& warn = c.warnings;
  if (mol.NumAtoms() == 0) {
    c.refusal = "no atoms";
    return;
  }
  std::string crystal;
  const bool is_crystal = fill_unit_cell(mol, crystal);
  if (is_crystal) warn.push_back(crystal);

  const size_t listed_bonds = mol.NumBonds();
  if (mol.NumAtoms() > 1 && (is_crystal || listed_bonds == 0 || bonds_often_partial(format)) &&
      mol.GetDimension() == 3) {
    if (is_crystal) connect_lattice(mol);
    else mol.ConnectTheDots();
    if (mol.NumBonds() > listed_bonds) {
      mol.PerceiveBondOrders();
      warn.push_back(listed_bonds == 0
                         ? "bonds perceived from distances: the file lists none"
                         : count(mol.NumBonds() - listed_bonds, "bond", "bonds") +
                               " perceived from distances beside the " +
                               count(listed_bonds, "bond", "bonds") + " the file lists");
    }
  }

  const unsigned hydrogens_before = hydrogen_count(mol);
  bool added = false;  // hydrogens, with made coordinates
  if (mol.GetDimension() != 3 || (mol.NumAtoms() > 1 && all_at_origin(mol))) {
    const unsigned dimension = mol.GetDimension() == 2 ? 2 : 0;
    if (mol.NumHvyAtoms() > unsigned(max_atoms)) {
      c.refusal = count(mol.NumHvyAtoms(), "atom", "atoms") +
                  " without coordinates: more than the viewer's " + std::to_string(max_atoms) +
                  " atoms even without hydrogens";
      return;
    }
    if (!make_3d(mol)) {
      c.refusal = "the file gives no 3-D coordinates and none could be made";
      return;
    }
    warn.push_back(dimension == 2 ? "3-D coordinates generated from a 2-D drawing"
                                  : "3-D coordinates generated: the input has none");
    const unsigned now = hydrogen_count(mol);
    added = now > hydrogens_before;
    if (added)
      warn.push_back(count(now - hydrogens_before, "hydrogen", "hydrogens") +
                     " added with the coordinates");
  }

  const unsigned hydrogens = hydrogen_count(mol);
  unsigned hydrogen_bonds = 0;
  FOR_BONDS_OF_MOL(b, mol)
  hydrogen_bonds += b->GetBeginAtom()->GetAtomicNum() == 1 || b->GetEndAtom()->GetAtomicNum() == 1;
  if (options.no_hydrogens && hydrogens > 0) {
    mol.DeleteHydrogens();
    // Open Babel keeps a few (those it needs for stereo); these go as well.
    std::vector<OBAtom*> left;
    FOR_ATOMS_OF_MOL(a, mol) if (a->GetAtomicNum() == 1) left.push_back(&*a);
    for (OBAtom* a : left) mol.DeleteAtom(a);
    warn.push_back(count(hydrogens, "hydrogen", "hydrogens") + " dropped (--no-hydrogens)");
  } else if (hydrogens == 0) {
    warn.push_back("no hydrogens: the file gives none");
  } else if (!added) {
    warn.push_back("hydrogens present: " + std::to_string(hydrogens) + " of the " +
                   count(mol.NumAtoms(), "atom", "atoms"));
  }

  const size_t atoms = mol.NumAtoms(), bonds = mol.NumBonds();
  if (atoms == 0) {
    c.refusal = "no atoms";
    return;
  }
  if (atoms > size_t(max_atoms) || bonds > size_t(max_bonds)) {
    std::string over;
    if (atoms > size_t(max_atoms)) over = count(atoms - max_atoms, "atom", "atoms");
    if (bonds > size_t(max_bonds))
      over += (over.empty() ? "" : " and ") + count(bonds - max_bonds, "bond", "bonds");
    c.refusal = count(atoms, "atom", "atoms") + " and " + count(bonds, "bond", "bonds") + ": " +
                over + " over the viewer's " + std::to_string(max_atoms) + " atoms and " +
                std::to_string(max_bonds) + " bonds";
    if (!options.no_hydrogens && hydrogens > 0) {
      const size_t heavy = atoms - hydrogens, heavy_bonds = bonds - hydrogen_bonds;
      if (heavy <= size_t(max_atoms) && heavy_bonds <= size_t(max_bonds))
        c.refusal += "; without its hydrogens it has " + count(heavy, "atom", "atoms") + " and " +
                     count(heavy_bonds, "bond", "bonds") + ": try --no-hydrogens";
      else
        c.refusal += "; even without its hydrogens it has " + count(heavy, "atom", "atoms") +
                     " and " + count(heavy_bonds, "bond", "bonds");
    }
    return;
  }

  OBTypeTable types;
  types.SetFromType("INT");
  types.SetToType("ALC");
  std::set<std::string> untabled;
  size_t charged = 0;
  Molecule& m = c.molecule;
  FOR_ATOMS_OF_MOL(a, mol) {
    Atom atom;
    atom.type = alchemy_type(*a, types);
    atom.symbol = symbol_of(a->GetAtomicNum());
    atom.x = a->GetX(), atom.y = a->GetY(), atom.z = a->GetZ();
    if (a->GetAtomicNum() > last_tabled_element) untabled.insert(atom.symbol);
    charged += a->GetFormalCharge() != 0;
    m.atoms.push_back(atom);
  }
  if (charged > 0)
    warn.push_back(count(charged, "atom", "atoms") +
                   " with a formal charge: the viewer's formats keep no charges");
  for (const std::string& s : untabled)
    warn.push_back("element " + s +
                   " has no entry in KALOSKOP.TAB: its atoms show in the "
                   "colour and size of an unknown element");
  FOR_BONDS_OF_MOL(b, mol)
  m.bonds.push_back({int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx()), bond_kind(*b)});
}

}  // namespace

std::vector<std::string> input_formats() {
  OBConversion conv;
  return conv.GetSupportedInputFormat();
}

namespace {

bool read_stream(std::istream& in, const std::string& path, const ReadOptions& options,
                 std::vector<Converted>& molecules, std::string& error) {
  // Open Babel's own chatter is gathered and passed on as warnings.
  static std::ofstream nowhere;  // never opened: what goes in is dropped
  obErrorLog.SetOutputStream(&nowhere);
  obErrorLog.SetOutputLevel(obError);

  OBConversion conv;
  OBFormat* format = options.format.empty() ? OBConversion::FormatFromExt(path)
                                            : OBConversion::FindFormat(options.format);
  if (format == nullptr) {
    error = options.format.empty()
                ? "the name does not tell the format: give it with -i FORMAT (molconv "
                  "--formats lists them)"
                : "no format \"" + options.format + "\" (molconv --formats lists them)";
    return false;
  }
  if ((format->Flags() & NOTREADABLE) != 0 || !conv.SetInFormat(format)) {
    error = "Open Babel cannot read this format";
    return false;
  }
  // Bonds by distance are this converter's choice, made and reported below.
  conv.AddOption("b", OBConversion::INOPTIONS);
  std::string id = options.format;
  if (id.empty()) {
    id = std::filesystem::path(path).extension().string();
    if (!id.empty()) id.erase(0, 1);
  }
  for (char& ch : id) ch = char(std::tolower(static_cast<unsigned char>(ch)));

  obErrorLog.ClearLog();
  OBMol mol;
  std::streamoff before = in.tellg();
  try {
    while (conv.Read(&mol, &in)) {
      // Some readers, given what they cannot parse, report a molecule again
      // and again without moving on through the file.
      const std::streamoff at = in.tellg();
      if (at == before) break;
      before = at;
      Converted c;
      c.title = mol.GetTitle();
      complete(mol, id, options, c);
      for (const std::string& w : library_messages(obWarning))
        c.warnings.push_back("Open Babel: " + w);
      molecules.push_back(std::move(c));
      obErrorLog.ClearLog();
      mol.Clear();
    }
  } catch (const std::exception& e) {
    error = "Open Babel could not read it as " + id + " (" + e.what() + ")" +
            (molecules.empty() ? "" : " after " + count(molecules.size(), "molecule", "molecules"));
    return false;
  }
  if (molecules.empty()) {
    const std::vector<std::string> errors = library_messages(obError);
    error = "no molecule read as " + id + (errors.empty() ? "" : ": " + errors.front());
    return false;
  }
  return true;
}

}  // namespace

bool read_file(const std::string& path, const ReadOptions& options,
               std::vector<Converted>& molecules, std::string& error) {
  molecules.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return false;
  }
  // One thread: the force field's parallel loops only slow small molecules
  // down, and spin for long on a busy machine. Set before the child is
  // made, so that it starts no thread pool.
  omp_set_num_threads(1);
  return read_apart(
      [&](std::vector<Converted>& read, std::string& why) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
          why = "cannot open it";
          return false;
        }
        return read_stream(in, path, options, read, why);
      },
      molecules, error);
}

bool read_smiles(const std::string& smiles, const ReadOptions& options,
                 std::vector<Converted>& molecules, std::string& error) {
  ReadOptions o = options;
  o.format = "smi";
  omp_set_num_threads(1);  // as for a file
  return read_apart(
      [&](std::vector<Converted>& read, std::string& why) {
        std::istringstream in(smiles + "\n");
        return read_stream(in, "", o, read, why);
      },
      molecules, error);
}

}  // namespace molconv
