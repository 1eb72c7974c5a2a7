// The molecule converter: reads the files chemists have through Open Babel's
// library and writes the viewer's two formats, "*.mol" and "*.dat".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace molconv {

// Coordinates in angstroms, in the frame the picture opens with: x to the
// right, y up, z towards the viewer. The writers turn this frame into the
// readers' axes.
struct Atom {
  std::string type;    // "*.mol" element columns: Alchemy type (C2, NPL3) or symbol (FE)
  std::string symbol;  // "*.dat" element: the symbol as the periodic table writes it
  double x = 0, y = 0, z = 0;
};

struct Bond {
  int a = 0, b = 0;  // atom numbers from 1
  std::string kind;  // SINGLE, DOUBLE, TRIPLE, AROMATIC, AMIDE
};

struct Molecule {
  std::string name;  // for the chemical_name line of "*.dat"
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
};

// The viewer's capacities.
constexpr int max_atoms = 1000;
constexpr int max_bonds = 1000;
constexpr int max_mol_atom_number = 999;  // three columns in a bond line
constexpr int max_dat_bond_lines = 2001;

// ---- reading (Open Babel) ----

struct ReadOptions {
  std::string format;         // Open Babel's format id; empty: by the extension (and content)
  bool no_hydrogens = false;  // drop every hydrogen atom
  // A crystal's unit cell is built for crystal files of small molecules and
  // solids (CIF, ShelX); for any file with a cell when asked.
  bool unit_cell = false;
  // Structures of the PDB's formats (PDB, mmCIF, PQR) and GROMACS's GRO:
  int model = 0;                    // the model (1, 2 ...) of an ensemble; 0: the first
  bool all_models = false;          // each model on its own
  std::vector<std::string> chains;  // only these chains; empty: all
  bool no_water = false;            // leave the waters out
  char altloc = 0;  // the alternate location kept; 0: the most occupied, or the first
};

// One molecule of a file, ready for the writers once oriented, with what was
// guessed or lost on the way and, when it is too large, why.
struct Converted {
  Molecule molecule;
  std::string title;                  // the file's own title of the molecule, may be empty
  std::vector<std::string> warnings;  // bonds perceived, coordinates made, hydrogens ...
  std::string refusal;                // non-empty: over the viewer's limits
};

// Reads every molecule of the file. False with `error` when the file cannot
// be read (no such file, unknown format, nothing a molecule) or breaks off;
// `molecules` then holds those read before.
bool read_file(const std::string& path, const ReadOptions& options,
               std::vector<Converted>& molecules, std::string& error);

// Reads one SMILES string (its molecule gets 3-D coordinates).
bool read_smiles(const std::string& smiles, const ReadOptions& options,
                 std::vector<Converted>& molecules, std::string& error);

// Runs `work` (a reading) in a child process and hands back what it read:
// a reader of Open Babel's that faults on a damaged file, or runs past the
// reader limits, ends the child only, and the file gets a message. False
// with `error` then. The child ends with the calling process. Open Babel's
// plugins are loaded into the calling process first (about 13 MB more
// resident), so that the child of each such reading need not load them;
// `shared`, if given, is run there too, before the child is made (what the
// children would each do again). In a reader process (the readings of
// Readers) `work` runs there at once, and `shared` not at all.
bool read_apart(const std::function<bool(std::vector<Converted>&, std::string&)>& work,
                std::vector<Converted>& molecules, std::string& error,
                const std::function<void()>& shared = {});

// Readings one after another in one child process, made for the first and
// kept for the next (a process made and ended for each would cost about 2
// ms, most of it the library's mappings). Each reading is as read_apart's:
// within the reader limits, the memory limit set again for each; one that
// faults or passes a limit ends the child only and gets a message, and the
// next reading gets a new child. `work(k, ...)` does the k-th reading, in
// the child, which sees what the caller held when it was made, and loads
// the Open Babel plugins its readings need itself (each once, a few
// milliseconds; all of them for a format it knows no file for): the caller
// stays without them, and a small process forks in a fraction of
// the time a process with the library mapped takes, and ends sooner. The
// child ends with this object, or with the calling process.
class Readers {
 public:
  using Work = std::function<bool(size_t, std::vector<Converted>&, std::string&)>;
  explicit Readers(Work work) : work_(std::move(work)) {}
  ~Readers() { end(); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
  bool read(size_t k, std::vector<Converted>& molecules, std::string& error);
  // The child, if any, ends; it is collected by collect_readers.
  void end();

 private:
  bool start();
  Work work_;
  int pid_ = 0;  // the child, 0 while there is none
  int socket_ = -1;
};

// The bounds of each reading's child process.
struct ReaderLimits {
  size_t memory_bytes = size_t(1) << 30;  // data (heap and the like) it may add; 0: none
  double seconds = 60;                    // from its start, by the clock; 0: none
};

// The limits of the readings from now on (read_file, read_smiles and
// read_apart all read apart).
void set_reader_limits(const ReaderLimits& limits);

// Ends the reading in progress, if any; safe in a signal handler, for a
// program on its way out (its child would end with it, but at once is better).
void stop_reader();

// A reader that has handed over its answer, or whose Readers ended, is
// not waited for while it ends (that takes a millisecond or two with the
// library mapped): the next reading collects it, or this, waiting when
// `wait`.
void collect_readers(bool wait);

// The input format ids Open Babel offers, one "id -- description" each.
std::vector<std::string> input_formats();

// ---- first view ----

// Moves the mean of the atom positions to the origin and, unless
// `keep_axes`, turns the molecule about it so that its largest spread runs
// along x, the next along y and the smallest along z (towards the viewer):
// a flat molecule opens face-on. A proper rotation, so the hand of a chiral
// molecule stays. Where two spreads are alike the file's own axes decide.
void orient(Molecule& m, bool keep_axes);

// ---- names ----

// An upper-case 8.3 base name (at most 8 of A-Z, 0-9, _) made from `text`
// (a file name or a molecule title); empty when no usable letter is left.
std::string base_name(std::string_view text);

// `text` with its letters in upper case.
std::string upper(std::string text);

// `base` made unique: if `taken(candidate)` says a name is in use, digits
// replace its tail (CAFFEINE, CAFFEIN2, CAFFEIN3 ... CAFFE100).
template <class Taken>
std::string unique_name(const std::string& base, Taken taken) {
  if (!taken(base)) return base;
  for (int n = 2; n < 100000000; ++n) {
    const std::string digits = std::to_string(n);
    const std::string candidate =
        base.substr(0, base.size() + digits.size() > 8 ? 8 - digits.size() : base.size()) + digits;
    if (!taken(candidate)) return candidate;
  }
  return {};
}

// ---- writing ----

// The whole file (CR LF line ends), or false with `error` when the molecule
// does not fit the format.
bool write_mol(const Molecule& m, std::string& out, std::string& error);
bool write_dat(const Molecule& m, std::string& out, std::string& error);

// Writes `content` to `path` through a temporary file renamed on success,
// so a failure never leaves a partial file. False with `error` on failure.
bool write_file_atomically(const std::string& path, const std::string& content, std::string& error);

}  // namespace molconv
