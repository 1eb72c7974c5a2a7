// molconv: turns the molecule files chemists have into the viewer's "*.mol"
// and "*.dat" files, one pair per molecule, each turned to a good first view.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "convert.h"
#include "driver.h"

namespace {

namespace fs = std::filesystem;

// The parser in main is not built from this text, so an option added or changed there has to be
// changed here by hand, and in the short usage line of usage() where it shows.
const char* const help_text =
    R"(usage: molconv [options] FILE... [--into DIR] [--to mol|dat|both]
       molconv [options] -- FILE...   (every argument after -- is a file)

Reads every molecule of each FILE with Open Babel's library and writes it
for Kaloskop: NAME.MOL and NAME.DAT (both by default) into DIR (default: the
current folder). The format comes from the file name's extension (.pdb, .sdf,
.mol, .mol2, .xyz, .cif, .smi, .alc, ... any that Open Babel reads).

  --into DIR        write the files into DIR
  --to mol|dat|both which of the viewer's formats to write (default both)
  -i FORMAT         read every FILE as FORMAT (an Open Babel format id,
                    e.g. pdb, sdf, mol2, xyz, cif, smi); --formats lists them
  --smiles TEXT     convert the molecule a SMILES string describes
  --name NAME       the name of the first output (further ones are numbered)
  --keep-axes       keep the file's own axes: x to the right, y up, z towards
                    the viewer; by default each molecule is turned to show its
                    broadest face (largest spread across the screen, smallest
                    towards the viewer, so a flat molecule opens face-on)
  --no-hydrogens    drop every hydrogen atom (for molecules over the limits)

  --force           overwrite files of the same name already in DIR, in
                    whatever case it is written there (DOS sees one name)
  --max-memory SIZE the memory each file's reading may take: a number of
                    megabytes, or with K, M or G (default 1G); 0: no limit
  --timeout SECONDS the time each file's reading may take (default 60);
                    0: no limit. A file that passes either is skipped.
  --formats         list the formats Open Babel reads
  --                the arguments after it are files (one named -x.sdf),
                    options too: give them before it
  --help            this text

Structures (PDB, mmCIF, PQR, GRO): the selections are made before anything
is counted or perceived.
  --model N         the model N of an ensemble (NMR); by default the first,
                    with a warning saying how many there are
  --all-models      each model of an ensemble on its own
  --chain A[,B]     only these chains
  --no-water        leave the waters out (the default for a structure over
                    the limits, with a warning)
  --altloc A        of the atoms with alternate locations, those marked A; by
                    default the most occupied, or the first, at each site

Crystals:
  --unit-cell       build the unit cell of any file with a cell (PDB's
                    CRYST1 included); without it, only crystal files of small
                    molecules and solids (a CIF without residues, ShelX) get
                    their cell

What is kept: every element, metals included (an atom with no Alchemy type
gets its element symbol), bond orders as the bond kinds SINGLE, DOUBLE,
TRIPLE, AROMATIC and AMIDE. What is guessed, with a warning: bonds from
distances where the file lists none (XYZ, CIF, PDB without CONECT), a
metal's to every atom within reach (a sandwich's rings bound through all
their atoms, the rings kept aromatic); 3-D coordinates and hydrogens for 2-D
or 0-D input (a drawing, SMILES; not for organometallics, whose hapto bonds
SMILES cannot describe: give those in a 3-D format); a crystal file gives one
unit cell with bonds: a molecular crystal each molecule whose centre lies in
the cell, whole, a solid (a network, an ionic lattice) cut at the faces, atoms
on its faces, edges and corners shown on both sides. A PDB entry's cell, an
NMR entry's placeholder cell and a simulation's box are not filled. What is
lost, with a warning: formal charges, and in *.dat the bond kinds (the format
draws every bond as single). A file named .mol is read as an MDL molfile, or
as Alchemy when its first line counts ATOMS.

Names: upper-case 8.3 names made from the file name (from each molecule's
title when a file holds several), unique in DIR: a name already there gets a
number (CAFFEIN2) instead of being overwritten, unless --force.

Limits: the viewer shows at most 1000 atoms and 1000 bonds; a larger molecule
is refused with the numbers (the atoms counted first, before any bond is
perceived), and the selections that would let it in are named: --no-hydrogens,
or for a structure, say, "chain A without waters: 877 atoms".

Each file written is reported as: NAME.MOL  ATOMS atoms, BONDS bonds.
Warnings and refusals go to the error output. Exit status: 0 when everything
was written, 1 when something was refused or unreadable, 2 for a bad command.

Example:  mkdir -p ~/kaloskop && molconv caffeine.sdf --into ~/kaloskop
)";

// "512", "512M", "2G", "800K": a size in bytes (megabytes when no unit
// is given); false when it is not one.
bool parse_size(const std::string& text, size_t& bytes) {
  // strtod reads the leading number and leaves `end` at what follows it: "512M" gives 512 and the
  // unit "M", so 536870912 bytes.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // `end` still at the start means no number was read, and errno tells of one out of double's
  // range. Written as !(value >= 0), the test refuses "nan" as well, which value < 0 would let
  // through.
  if (end == text.c_str() || errno != 0 || !(value >= 0)) return false;
  // All the rest of the text has to be the unit, so "2GB" and "2 G" are refused.
  const std::string unit = end;
  // Megabytes stand unless a unit below changes them, which is why M needs no scale of its own.
  double scale = 1 << 20;
  if (unit == "K" || unit == "k") scale = 1 << 10;
  else if (unit == "G" || unit == "g") scale = 1 << 30;
  else if (!unit.empty() && unit != "M" && unit != "m") return false;
  // Checked before the cast, because turning a double too large for size_t into one is undefined;
  // "inf" is stopped here too.
  if (value * scale > 1e18) return false;
  // Fractions count: "1.5K" gives 1536. A plain 0 stays 0, which the help text gives as no limit.
  bytes = size_t(value * scale);
  return true;
}

// Takes a number with nothing after it, fractions included: "0.5" passes, "60s" does not. The two
// bounds also turn away "nan" and "inf". `seconds` is overwritten even when the answer is false,
// so a caller must not go on with it then.
bool parse_seconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  errno = 0;
  seconds = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && errno == 0 && seconds >= 0 && seconds < 1e9;
}

// On the way out by a signal the reader ends too, at once, and then the
// converter as the signal would have ended it.
void end_on_signal(int signal) {
  // The reader has to be stopped first: once the signal is raised again below, nothing more of
  // this process runs.
  molconv::stop_reader();
  // Without the default action back in place, raise would only lead into this handler again.
  // Ending by the signal itself lets a calling shell see that the converter was interrupted, not
  // that it exited with a status.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Gives back the exit status for a bad command, so that main can report and leave in one
// statement, `return usage(...)`.
int usage(const std::string& why) {
  std::cerr << "molconv: " << why
            << "\nusage: molconv [options] FILE... [--into DIR] [--to mol|dat|both]"
            << " (molconv --help says more)\n";
  return 2;
}

}  // namespace

// Arguments are read from left to right into `sources` and `options`; what depends on several of
// them, or on the folder, is checked after the loop, and only then does the conversion start. An
// option given twice keeps its last value, while files and SMILES texts add up in the order given.
int main(int argc, char** argv) {
  std::vector<molconv::Source> sources;
  molconv::Options options;
  std::string to = "both";
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    // Tested before anything else, so that after "--" even "--help" or a second "--" is a file.
    if (options_end) {
      sources.push_back({arg, ""});
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      // Acts as soon as it is reached: a bad argument before it is reported instead, one after it
      // is never looked at.
      std::cout << help_text;
      return 0;
    } else if (arg == "--formats") {
      for (const std::string& f : molconv::input_formats()) std::cout << f << "\n";
      return 0;
    } else if (arg == "--into" || arg == "--to" || arg == "-i" || arg == "--name" ||
               arg == "--smiles" || arg == "--max-memory" || arg == "--timeout" ||
               arg == "--model" || arg == "--chain" || arg == "--altloc") {
      if (!has_value) return usage(arg + " needs a value");
      // The next argument is the value whatever it looks like: "--name --force" gives the name
      // "--force" and does not set force.
      const std::string value = argv[++i];
      if (arg == "--max-memory") {
        if (!parse_size(value, options.limits.memory_bytes))
          return usage("--max-memory takes a size such as 512M or 2G");
      } else if (arg == "--timeout") {
        if (!parse_seconds(value, options.limits.seconds))
          return usage("--timeout takes a number of seconds");
      } else if (arg == "--model") {
        char* end = nullptr;
        // Too large a number comes back as the largest long, which the range check refuses, so
        // errno is not needed. An empty value needs its own test, since `end` then points at the
        // closing zero as after a good number.
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 1 || n > 1000000)
          return usage("--model takes a model's number (1, 2 ...)");
        options.read.model = int(n);
      } else if (arg == "--chain") {
        // A second --chain replaces the first one's list.
        options.read.chains.clear();
        // The <= gives a trailing comma its empty last name, which is refused: in "A," the second
        // round starts at 2, the size. For "A,B" `at` goes 0, 2, 4 and the loop ends.
        for (size_t at = 0; at <= value.size();) {
          // Without a further comma find returns npos, which min turns into the end of the text.
          const size_t comma = std::min(value.find(',', at), value.size());
          const std::string chain = value.substr(at, comma - at);
          if (chain.empty() || chain.size() > 4)
            return usage("--chain takes chain names parted by commas (A or A,B)");
          options.read.chains.push_back(chain);
          at = comma + 1;
        }
      } else if (arg == "--altloc") {
        if (value.size() != 1 || value[0] == ' ')
          return usage("--altloc takes one letter (A, B ...)");
        options.read.altloc = value[0];
      } else if (arg == "--into") options.into = value;
      else if (arg == "--to") to = value;
      else if (arg == "-i") options.read.format = value;
      else if (arg == "--name") options.name = value;
      else sources.push_back({"", value});
    } else if (arg == "--keep-axes") {
      options.keep_axes = true;
    } else if (arg == "--no-hydrogens") {
      options.read.no_hydrogens = true;
    } else if (arg == "--no-water") {
      options.read.no_water = true;
    } else if (arg == "--all-models") {
      options.read.all_models = true;
    } else if (arg == "--unit-cell") {
      options.read.unit_cell = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else {
      // A lone "-" also comes here and is taken as a file's name.
      sources.push_back({arg, ""});
    }
  }
  if (to != "mol" && to != "dat" && to != "both") return usage("--to takes mol, dat or both");
  if (sources.empty()) return usage("no file to convert");
  std::error_code ec;
  // With `ec` a folder that cannot be looked at counts as none instead of throwing.
  if (!fs::is_directory(options.into, ec)) return usage("no folder " + options.into);
  // Asks the function that makes the 8.3 names: "---" leaves nothing to name a file with.
  if (!options.name.empty() && molconv::base_name(options.name).empty())
    return usage("--name needs letters or digits");
  // `to` is one of three words by now, so at least one of the two formats is on.
  options.mol = to != "dat";
  options.dat = to != "mol";

  // Set before the conversion starts, so that these signals end a running reader along with the
  // converter.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, end_on_signal);
  molconv::StreamSink sink(std::cout, std::cerr);
  return molconv::convert(sources, options, sink).status;
}
