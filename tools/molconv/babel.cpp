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
#include <openbabel/math/spacegroup.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/oberror.h>
#include <openbabel/obiter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert.h"
#include "library.h"
#include "reading.h"

namespace molconv {

namespace {

using namespace OpenBabel;
using reading::grouped;
using reading::Structure;

// Formats whose bond tables, when present, usually cover only part of the
// molecule (a PDB file lists CONECT records for its hetero groups only):
// bonds by distance are added to what they list.
bool bonds_often_partial(const std::string& id) {
  static const std::set<std::string> ids = {"pdb", "ent", "pqr", "cif", "mcif", "mmcif"};
  return ids.count(id) != 0;
}

// Crystal structure files of small molecules and solids: their cell is
// built. (The PDB's formats and GRO carry a cell or box too, but a
// macromolecule or a simulation is shown as the file places it.)
bool crystal_format(const std::string& id) { return id == "cif" || id == "res" || id == "ins"; }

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

// `aromatic`: where the bond orders were perceived here, the bonds found
// aromatic then (the library's own test, asked later, would count the
// metals' bonds).
std::string bond_kind(OBBond& bond, const std::set<std::pair<int, int>>* aromatic) {
  if (aromatic != nullptr) {
    const std::pair<int, int> key =
        std::minmax(int(bond.GetBeginAtomIdx()), int(bond.GetEndAtomIdx()));
    if (aromatic->count(key)) return "AROMATIC";
    if (reading::is_metal(bond.GetBeginAtom()->GetAtomicNum()) ||
        reading::is_metal(bond.GetEndAtom()->GetAtomicNum()))
      return "SINGLE";
  } else if (bond.IsAromatic()) {
    return "AROMATIC";
  }
  if (is_amide(bond)) return "AMIDE";
  switch (bond.GetBondOrder()) {
    case 2: return "DOUBLE";
    case 3: return "TRIPLE";
    case 5: return "AROMATIC";
    default: return "SINGLE";
  }
}

// Open Babel's messages of one level since the log was last cleared, each
// cut to its text (the library frames them with banner lines), each once
// with how often it came.
std::vector<std::string> library_messages(obMessageLevel level) {
  std::vector<std::string> all;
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
    if (!text.empty()) all.push_back(text);
  }
  return reading::counted(all);
}

unsigned hydrogen_count(OBMol& mol) {
  unsigned n = 0;
  FOR_ATOMS_OF_MOL(a, mol) n += a->GetAtomicNum() == 1;
  return n;
}

void drop_hydrogens(OBMol& mol) {
  mol.DeleteHydrogens();
  // Open Babel keeps a few (those it needs for stereo); these go as well.
  std::vector<OBAtom*> left;
  FOR_ATOMS_OF_MOL(a, mol) if (a->GetAtomicNum() == 1) left.push_back(&*a);
  for (OBAtom* a : left) mol.DeleteAtom(a);
}

bool all_at_origin(OBMol& mol) {
  FOR_ATOMS_OF_MOL(a, mol)
  if (a->GetX() != 0 || a->GetY() != 0 || a->GetZ() != 0) return false;
  return true;
}

// Gives a 0-D or 2-D molecule 3-D coordinates: Open Babel's builder from
// ring and fragment templates, hydrogens added, then a relaxation with a
// force field (MMFF94, or UFF for what it cannot type, metals for one) as
// long as it still changes the molecule: rounds of conjugate-gradient steps
// until a round lowers the energy by less than the thermal energy at room
// temperature (kT, 0.59 kcal/mol), or at most 250 steps. The non-bonded
// terms are cut off as Open Babel's own 3-D generation cuts them.
bool make_3d(OBMol& mol) {
  OBBuilder builder;
  if (!builder.Build(mol, false)) return false;
  mol.AddHydrogens(false, false);
  mol.SetDimension(3);
  constexpr double kT = 0.593;  // kcal/mol at 298 K, the force fields' unit
  constexpr int round = 10, most = 250;
  for (const char* name : {"MMFF94", "UFF"}) {
    need_plugin(name);
    OBForceField* ff = OBForceField::FindForceField(name);
    if (ff == nullptr) continue;
    ff->SetLogLevel(OBFF_LOGLVL_NONE);
    if (!ff->Setup(mol)) continue;
    ff->EnableCutOff(true);
    ff->SetVDWCutOff(10.0);
    ff->SetElectrostaticCutOff(20.0);
    ff->SetUpdateFrequency(round);
    ff->ConjugateGradientsInitialize(most, 1.0e-6);
    double energy = ff->Energy(false);
    for (int steps = 0; steps < most; steps += round) {
      const bool more = ff->ConjugateGradientsTakeNSteps(round);
      const double now = ff->Energy(false);
      if (!more || energy - now < kT) break;
      energy = now;
    }
    ff->GetCoordinates(mol);
    break;
  }
  return true;
}

std::string count(size_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

// What a file is and what was done to it before the library read it.
struct Context {
  std::string format;  // the id it is read as
  Structure structure = Structure::none;
  bool crystal = false;            // a crystal structure file of a small molecule or a solid
  bool bond_list = false;          // a CIF's own bond list the library does not read
  bool hydrogens_dropped = false;  // by the selections
  bool smiles = false;             // 0-D: a SMILES string or file
};

// How a refusal for the bonds ends (and is told from the others).
const std::string over_bonds = " over the viewer's " + std::to_string(max_bonds) + " bonds";

// Over the viewer's atoms, counted before any bond is perceived.
std::string too_many_atoms(size_t atoms, size_t hydrogens, bool hydrogens_kept) {
  std::string why = count(atoms, "atom", "atoms") + ": " + grouped(atoms - size_t(max_atoms)) +
                    " over the viewer's " + std::to_string(max_atoms) + " atoms";
  if (hydrogens_kept && hydrogens > 0) {
    const size_t heavy = atoms - hydrogens;
    why += heavy <= size_t(max_atoms)
               ? "; without its hydrogens it has " + count(heavy, "atom", "atoms") +
                     ": try --no-hydrogens"
               : "; even without its hydrogens it has " + count(heavy, "atom", "atoms");
  }
  return why;
}

// The library warns of a space group it knows by neither the file's name
// nor its operators (none given, an unknown name, operators in a setting its
// table lacks or that make no group) and leaves the cell with no symmetry.
bool symmetry_unknown(OBMol& mol) {
  const auto* cell = static_cast<OBUnitCell*>(mol.GetData(OBGenericDataType::UnitCell));
  const SpaceGroup* group = cell != nullptr ? cell->GetSpaceGroup() : nullptr;
  if (group != nullptr) {
    transform3dIterator it;
    const transform3d* first = group->BeginTransform(it);
    if (first != nullptr && group->NextTransform(it) != nullptr) return false;
  }
  for (const std::string& m : library_messages(obWarning))
    if (m.find("Unknown space group") != std::string::npos) return true;
  return false;
}

void complete(OBMol& mol, const Context& ctx, const ReadOptions& options, Converted& c) {
  std::vector<std::string>& warn = c.warnings;
  if (mol.NumAtoms() == 0) {
    c.refusal = "no atoms";
    return;
  }
  // A unit cell only for a crystal: a PDB entry's cell (or an NMR entry's
  // 1 x 1 x 1 placeholder) and a simulation's box are left alone.
  bool is_crystal = false;
  if (mol.GetData(OBGenericDataType::UnitCell) != nullptr) {
    if (ctx.crystal || options.unit_cell) {
      const std::string placeholder = reading::placeholder_cell(mol);
      std::string note;
      if (!placeholder.empty())
        warn.push_back("the file's cell (" + placeholder +
                       " angstroms) is a placeholder, not a crystal's: no unit cell is built");
      else if (ctx.structure == Structure::gro)
        warn.push_back(
            "the file's box is a simulation's periodic box, not a crystal's cell: no unit "
            "cell is built, the molecules are shown as the file places them");
      else {
        const bool unknown = symmetry_unknown(mol);
        is_crystal = reading::build_cell(mol, note);
        if (is_crystal && unknown)
          note +=
              "; the file's symmetry is unknown to Open Babel: only the atoms the file lists, "
              "none made by symmetry";
      }
      if (!note.empty()) warn.push_back(note);
    }
    mol.DeleteData(OBGenericDataType::UnitCell);
    mol.SetPeriodicMol(false);
  } else if (options.unit_cell) {
    warn.push_back("--unit-cell: the file gives no cell");
  }

  // The selections come before the count of atoms, and the count before
  // any bond is perceived (which takes long for many atoms).
  const bool three_d = mol.GetDimension() == 3 && !(mol.NumAtoms() > 1 && all_at_origin(mol));
  const unsigned hydrogens_listed = hydrogen_count(mol);
  bool dropped = ctx.hydrogens_dropped;
  if (options.no_hydrogens && three_d && hydrogens_listed > 0) {
    drop_hydrogens(mol);
    warn.push_back(count(hydrogens_listed, "hydrogen", "hydrogens") + " dropped (--no-hydrogens)");
    dropped = true;
  }
  if (three_d && mol.NumAtoms() > size_t(max_atoms)) {
    c.refusal = too_many_atoms(mol.NumAtoms(), hydrogen_count(mol), !options.no_hydrogens);
    return;
  }

  const size_t listed_bonds = mol.NumBonds();
  std::set<std::pair<int, int>> aromatic;
  bool orders_here = false;
  if (mol.NumAtoms() > 1 && three_d &&
      (is_crystal || listed_bonds == 0 || bonds_often_partial(ctx.format))) {
    std::vector<std::pair<int, int>> found;
    const size_t metal_bonds = reading::connect(mol, true, found);
    aromatic.insert(found.begin(), found.end());
    orders_here = true;
    if (is_crystal) {
      warn.push_back(ctx.bond_list
                         ? "bonds perceived from distances across the cell (the file's own "
                           "bond list names the atoms it lists only)"
                         : "bonds perceived from distances: the file lists none");
    } else if (mol.NumBonds() > listed_bonds) {
      warn.push_back(listed_bonds == 0
                         ? (ctx.bond_list ? "bonds perceived from distances: the library does "
                                            "not read the file's own bond list"
                                          : "bonds perceived from distances: the file lists none")
                         : count(mol.NumBonds() - listed_bonds, "bond", "bonds") +
                               " perceived from distances beside the file's own " +
                               count(listed_bonds, "bond", "bonds"));
    }
    if (metal_bonds > 0 && !is_crystal)
      warn.push_back(count(metal_bonds, "bond", "bonds") +
                     " to metals from distances: each contact within bonding reach, a ring "
                     "bound through all its atoms (hapto) included");
  }

  bool added = false;  // hydrogens, with made coordinates
  if (!three_d) {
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
    const double close = reading::overlap(mol);
    if (close >= 0) {
      char apart[32];
      std::snprintf(apart, sizeof apart, "%.2f", close);
      c.refusal = std::string("the 3-D structure built from ") +
                  (ctx.smiles ? "SMILES" : "the file's connections") +
                  " puts atoms on top of each other (" + apart +
                  " angstrom apart): SMILES and other connection tables cannot say how a "
                  "metal binds a ring through all its atoms (ferrocene, sandwich and most "
                  "organometallic compounds); give the molecule in a 3-D format (SDF or MOL "
                  "with coordinates, MOL2, XYZ, CIF)";
      return;
    }
    warn.push_back(dimension == 2 ? "3-D coordinates generated from a 2-D drawing"
                                  : "3-D coordinates generated: the input has none");
    const unsigned now = hydrogen_count(mol);
    added = now > hydrogens_listed;
    if (added)
      warn.push_back(count(now - hydrogens_listed, "hydrogen", "hydrogens") +
                     " added with the coordinates");
    if (options.no_hydrogens && now > 0) {
      drop_hydrogens(mol);
      warn.push_back(count(now, "hydrogen", "hydrogens") + " dropped (--no-hydrogens)");
      dropped = true;
    }
  }

  const unsigned hydrogens = hydrogen_count(mol);
  unsigned hydrogen_bonds = 0;
  FOR_BONDS_OF_MOL(b, mol)
  hydrogen_bonds += b->GetBeginAtom()->GetAtomicNum() == 1 || b->GetEndAtom()->GetAtomicNum() == 1;
  if (hydrogens == 0 && !dropped && !added) {
    warn.push_back("no hydrogens: the file gives none");
  } else if (hydrogens > 0 && !added) {
    warn.push_back("hydrogens present: " + std::to_string(hydrogens) + " of the " +
                   count(mol.NumAtoms(), "atom", "atoms"));
  }

  const size_t atoms = mol.NumAtoms(), bonds = mol.NumBonds();
  if (atoms == 0) {
    c.refusal = "no atoms";
    return;
  }
  if (atoms > size_t(max_atoms)) {
    c.refusal = too_many_atoms(atoms, hydrogens, !options.no_hydrogens);
    return;
  }
  if (bonds > size_t(max_bonds)) {
    c.refusal = count(atoms, "atom", "atoms") + " and " + count(bonds, "bond", "bonds") + ": " +
                count(bonds - max_bonds, "bond", "bonds") + over_bonds;
    // A structure's caller tries its selections instead.
    if (!options.no_hydrogens && hydrogens > 0 && ctx.structure == Structure::none) {
      const size_t heavy = atoms - hydrogens, heavy_bonds = bonds - hydrogen_bonds;
      if (heavy_bonds <= size_t(max_bonds))
        c.refusal += "; without its hydrogens it has " + count(heavy, "atom", "atoms") + " and " +
                     count(heavy_bonds, "bond", "bonds") + ": try --no-hydrogens";
      else
        c.refusal += "; even without its hydrogens it has " + count(heavy, "atom", "atoms") +
                     " and " + count(heavy_bonds, "bond", "bonds");
    }
    return;
  }

  // The type table parses its whole text on first use: once per process,
  // not for each molecule. Only read from then on.
  static OBTypeTable types;
  static const bool typed = types.SetFromType("INT") && types.SetToType("ALC");
  (void)typed;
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
  m.bonds.push_back({int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx()),
                     bond_kind(*b, orders_here ? &aromatic : nullptr)});
}

// A title that is a path (some programs write the file they read there)
// names nothing: the outputs are named from the file instead.
std::string usable_title(const std::string& title) {
  return title.find('/') != std::string::npos || title.find('\\') != std::string::npos
             ? std::string()
             : title;
}

}  // namespace

std::vector<std::string> input_formats() {
  need_all_plugins();
  OBConversion conv;
  return conv.GetSupportedInputFormat();
}

namespace {

std::string lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// A ".mol" file is an MDL molfile to most chemists and an Alchemy file to
// this viewer: the first line of an Alchemy file counts its atoms and bonds.
std::string mol_format_of(const std::string& text) {
  const std::string first = text.substr(0, text.find('\n'));
  std::istringstream in(first);
  long atoms = -1;
  std::string word;
  if (in >> atoms >> word && atoms >= 0 && upper(word).rfind("ATOM", 0) == 0) return "alc";
  return "mol";
}

// Reads every molecule of `in` as `format`, each completed.
bool read_molecules(std::istream& in, OBFormat* format, const Context& ctx,
                    const ReadOptions& options, const std::string& title,
                    std::vector<Converted>& molecules, std::string& error, bool first_only) {
  OBConversion conv;
  if ((format->Flags() & NOTREADABLE) != 0 || !conv.SetInFormat(format)) {
    error = "Open Babel cannot read this format";
    return false;
  }
  // Bonds by distance are this converter's choice, made and reported below.
  conv.AddOption("b", OBConversion::INOPTIONS);
  obErrorLog.ClearLog();
  OBMol mol;
  std::streamoff before = in.tellg();
  const size_t had = molecules.size();
  bool empty_seen = false;
  try {
    for (;;) {
      reading::LibraryOutput output;
      if (!conv.Read(&mol, &in)) break;
      // Some readers, given what they cannot parse, report a molecule again
      // and again without moving on through the file.
      const std::streamoff at = in.tellg();
      if (at == before) break;
      before = at;
      if (mol.NumAtoms() == 0) {
        // What follows the last model of an ensemble (MASTER, END) reads
        // as a molecule of no atoms: no molecule at all.
        empty_seen = true;
        obErrorLog.ClearLog();
        mol.Clear();
        continue;
      }
      Converted c;
      c.title = title.empty() ? usable_title(mol.GetTitle()) : title;
      complete(mol, ctx, options, c);
      std::vector<std::string> printed = reading::counted(output.finish());
      for (const std::string& w : library_messages(obWarning))
        c.warnings.push_back("Open Babel: " + w);
      for (const std::string& w : printed) c.warnings.push_back("Open Babel: " + w);
      molecules.push_back(std::move(c));
      obErrorLog.ClearLog();
      mol.Clear();
      if (first_only) break;
    }
  } catch (const std::exception& e) {
    error = "Open Babel could not read it as " + ctx.format + " (" + e.what() + ")" +
            (molecules.empty() ? "" : " after " + count(molecules.size(), "molecule", "molecules"));
    return false;
  }
  if (molecules.size() == had) {
    if (empty_seen) {
      Converted c;
      c.title = title;
      c.refusal = "no atoms";
      molecules.push_back(c);
      return true;
    }
    const std::vector<std::string> errors = library_messages(obError);
    error = "no molecule read as " + ctx.format + (errors.empty() ? "" : ": " + errors.front());
    return false;
  }
  return true;
}

bool read_stream(std::istream& in, const std::string& path, const ReadOptions& options,
                 std::vector<Converted>& molecules, std::string& error) {
  // Open Babel's own chatter is gathered and passed on as warnings.
  static std::ofstream nowhere;  // never opened: what goes in is dropped
  obErrorLog.SetOutputStream(&nowhere);
  obErrorLog.SetOutputLevel(obError);

  Context ctx;
  ctx.format =
      options.format.empty() ? std::filesystem::path(path).extension().string() : options.format;
  if (options.format.empty() && !ctx.format.empty()) ctx.format.erase(0, 1);
  ctx.format = lower(ctx.format);
  ctx.smiles = ctx.format == "smi" || ctx.format == "smiles" || ctx.format == "can";
  const bool sniffed = options.format.empty() && (ctx.format == "mol" || ctx.format == "cif");
  const bool structure = ctx.format == "pdb" || ctx.format == "ent" || ctx.format == "pqr" ||
                         ctx.format == "gro" || ctx.format == "mmcif" || ctx.format == "mcif" ||
                         ctx.format == "cif";
  std::string text;
  if (sniffed || structure)
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (options.format.empty() && ctx.format == "mol") ctx.format = mol_format_of(text);
  ctx.structure = structure ? reading::structure_of(ctx.format, text) : Structure::none;
  ctx.crystal = crystal_format(ctx.format) && ctx.structure == Structure::none;
  if (ctx.format == "cif")
    ctx.bond_list = text.find("_geom_bond_atom_site_label_1") != std::string::npos ||
                    text.find("_chemical_conn_bond_atom_1") != std::string::npos;

  const auto format_of = [&](const std::string& id) -> OBFormat* {
    need_plugin(id);
    OBFormat* f = OBConversion::FindFormat(id);
    if (f == nullptr) {
      error = options.format.empty() || id != options.format
                  ? "the name does not tell the format: give it with -i FORMAT (molconv "
                    "--formats lists them)"
                  : "no format \"" + options.format + "\" (molconv --formats lists them)";
    }
    return f;
  };

  if (ctx.structure != Structure::none) {
    std::vector<reading::Piece> pieces;
    if (!reading::select(ctx.structure, text, options, pieces, error)) return false;
    const std::string stem = std::filesystem::path(path).stem().string();
    // One piece read and completed; false only when the library cannot.
    const auto read_piece = [&](const reading::Piece& piece, const ReadOptions& o, Converted& c) {
      c = Converted();
      c.title = piece.title.empty() ? "" : stem + " " + piece.title;
      c.warnings = piece.warnings;
      if (!piece.refusal.empty()) {
        c.refusal = piece.refusal;
        return true;
      }
      OBFormat* format = format_of(piece.format);
      if (format == nullptr) return false;
      Context piece_ctx = ctx;
      piece_ctx.format = piece.format;
      piece_ctx.hydrogens_dropped = piece.hydrogens_dropped;
      std::istringstream piece_in(piece.text);
      std::vector<Converted> read;
      if (!read_molecules(piece_in, format, piece_ctx, o, c.title, read, error, true)) return false;
      std::vector<std::string> warnings = std::move(c.warnings);
      c = std::move(read.front());
      c.warnings.insert(c.warnings.begin(), warnings.begin(), warnings.end());
      return true;
    };
    const auto over_the_bonds = [](const Converted& c) {
      return c.refusal.find(over_bonds) != std::string::npos;
    };
    for (size_t k = 0; k < pieces.size(); ++k) {
      Converted c;
      if (!read_piece(pieces[k], options, c)) return false;
      // Over the bonds: without waters is the default, as over the atoms.
      if (over_the_bonds(c) && pieces[k].waters > 0) {
        ReadOptions dry = options;
        dry.no_water = true;
        std::vector<reading::Piece> again;
        std::string why;
        Converted d;
        if (reading::select(ctx.structure, text, dry, again, why, true) && k < again.size() &&
            read_piece(again[k], dry, d) && d.refusal.empty())
          c = std::move(d);
      }
      if (over_the_bonds(c)) {
        // The selections that let it in, each read to know its bonds.
        struct Way {
          size_t atoms, bonds;
          std::string text;
        };
        std::vector<Way> fit;
        std::vector<std::vector<std::string>> chain_sets = {options.chains};
        if (options.chains.empty() && pieces[k].chains.size() > 1)
          for (const std::string& chain : pieces[k].chains)
            if (chain_sets.size() < 9) chain_sets.push_back({chain});
        for (const auto& chains : chain_sets)
          for (int h = 0; h < 2; ++h) {
            if ((h && options.no_hydrogens) || (!h && chains == options.chains)) continue;
            ReadOptions o = options;
            o.chains = chains;
            o.no_hydrogens = options.no_hydrogens || h;
            std::vector<reading::Piece> tried;
            std::string why;
            Converted t;
            if (!reading::select(ctx.structure, text, o, tried, why) || k >= tried.size() ||
                !read_piece(tried[k], o, t) || !t.refusal.empty())
              continue;
            std::string what, flags, chain_list;
            for (const std::string& chain : chains)
              chain_list += (chain_list.empty() ? "" : ",") + chain;
            if (chains != options.chains) {
              what = (chains.size() == 1 ? "chain " : "chains ") + chain_list;
              flags = " --chain " + chain_list;
            }
            if (h) {
              what += std::string(what.empty() ? "" : " ") + "without hydrogens";
              flags += " --no-hydrogens";
            }
            fit.push_back({t.molecule.atoms.size(), t.molecule.bonds.size(),
                           what + ": " + count(t.molecule.atoms.size(), "atom", "atoms") + " and " +
                               count(t.molecule.bonds.size(), "bond", "bonds") + " (" +
                               flags.substr(1) + ")"});
          }
        std::stable_sort(fit.begin(), fit.end(),
                         [](const Way& a, const Way& b) { return a.atoms > b.atoms; });
        for (size_t w = 0; w < fit.size() && w < 3; ++w)
          c.refusal += (w == 0 ? "; these fit: " : "; ") + fit[w].text;
      }
      molecules.push_back(std::move(c));
    }
    return true;
  }
  if (options.format.empty()) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    need_plugin(lower(extension));
  }
  if (options.format.empty() && OBConversion::FormatFromExt(path) == nullptr) {
    error =
        "the name does not tell the format: give it with -i FORMAT (molconv --formats lists them)";
    return false;
  }
  OBFormat* format = format_of(ctx.format);
  if (format == nullptr) return false;
  bool ok = false;
  if (sniffed || structure) {
    std::istringstream text_in(text);
    ok = read_molecules(text_in, format, ctx, options, "", molecules, error, false);
  } else {
    ok = read_molecules(in, format, ctx, options, "", molecules, error, false);
  }
  // The selections in a structure's terms mean nothing here: said, not
  // passed over in silence.
  std::string unused;
  if (options.model > 0) unused += ", --model";
  if (options.all_models) unused += ", --all-models";
  if (!options.chains.empty()) unused += ", --chain";
  if (options.no_water) unused += ", --no-water";
  if (options.altloc != 0) unused += ", --altloc";
  if (!unused.empty())
    for (Converted& c : molecules)
      c.warnings.insert(
          c.warnings.begin(),
          unused.substr(2) + ": for structure files (PDB, mmCIF, PQR, GRO) only, not used here");
  return ok;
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
  // The library loads its table of space groups (a tenth of a second) the
  // first time one of its readers gives a cell its group; nothing else
  // reads the table, and each reader that looks a group up loads it first.
  // Where each reading has a child of its own, the table is loaded here
  // once for every child to come, when a cell may be read; a reader
  // process that serves many readings loads it only if a reading does.
  const std::string id =
      lower(options.format.empty() ? std::filesystem::path(path).extension().string()
                                   : "." + options.format);
  const bool cell = options.unit_cell || id == ".cif";
  const auto space_groups = [] { SpaceGroup::GetSpaceGroup(1); };
  return read_apart(
      [&](std::vector<Converted>& read, std::string& why) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
          why = "cannot open it";
          return false;
        }
        return read_stream(in, path, options, read, why);
      },
      molecules, error, cell ? std::function<void()>(space_groups) : std::function<void()>());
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
