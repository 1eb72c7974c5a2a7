// The converter's work on a list of files, for molconv and for the viewer.
#include "driver.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert.h"
#include "output.h"

namespace molconv {

namespace fs = std::filesystem;

// Each line in one piece: an unbuffered stream writes each part at once.
void StreamSink::message(Severity, const std::string& line) { err_ << line + "\n" << std::flush; }

void StreamSink::written(const Output& output) {
  out_ << output.file + "  " + std::to_string(output.atoms) + " atoms, " +
              std::to_string(output.bonds) + " bonds\n"
       << std::flush;
}

// Setup errors end the run with status 2 before anything is read or written. Once the loop over
// the sources starts, status only moves from 0 to 1: a failed source, molecule or format is
// reported and the rest go on.
Result convert(const std::vector<Source>& sources, const Options& options, Sink& sink) {
  Result result;
  const std::string program = options.program + ": ";
  std::error_code ec;
  if (!fs::is_directory(options.into, ec)) {
    sink.message(Severity::error, program + "no folder " + options.into);
    result.status = 2;
    return result;
  }
  // Checked once up front: otherwise a name that base_name reduces to nothing would fall through
  // to the file's stem further down, and the option would be silently ignored.
  if (!options.name.empty() && base_name(options.name).empty()) {
    sink.message(Severity::error, program + "--name needs letters or digits");
    result.status = 2;
    return result;
  }
  // The limits live in one process-wide variable that Readers::read copies at each reading, so
  // they must be set before the loop.
  set_reader_limits(options.limits);
  std::vector<std::string> extensions;
  if (options.mol) extensions.push_back(".MOL");
  if (options.dat) extensions.push_back(".DAT");
  if (extensions.empty()) return result;

  // Names this run wrote, and those the folder holds by upper-case name
  // (DOS does not tell case apart) with the names as they are written
  // there; the folder is looked at again for each file, and each name is
  // claimed atomically when it is written.
  std::set<std::string> written;
  // A list for each key, because a folder that tells case apart can hold both caffeine.mol and
  // Caffeine.MOL under CAFFEINE.MOL.
  std::map<std::string, std::vector<std::string>> present;
  const auto look = [&] {
    present.clear();
    for (const auto& e : fs::directory_iterator(options.into, ec)) {
      const std::string name = e.path().filename().string();
      present[upper(name)].push_back(name);
    }
  };
  // A base must be free for all the extensions asked for: with both formats on, an existing X.DAT
  // also rules out X.MOL. Names of this run count even under --force, so two sources with the same
  // stem don't overwrite each other.
  const auto taken = [&](const std::string& base) {
    for (const std::string& ext : extensions) {
      if (written.count(base + ext)) return true;
      if (!options.force && present.count(base + ext)) return true;
    }
    return false;
  };

  // One reader process for the sources in turn, a new one after a failure.
  Readers readers([&](size_t s, std::vector<Converted>& read, std::string& why) {
    // Normally runs in the child, from which only the molecules, the flag and the error text come
    // back; a change made here to other captured variables would be lost.
    const Source& source = sources[s];
    return source.file.empty() ? read_smiles(source.smiles, options.read, read, why)
                               : read_file(source.file, options.read, read, why);
  });
  for (size_t s = 0; s < sources.size(); ++s) {
    const Source& source = sources[s];
    const std::string label = source.file.empty() ? "SMILES " + source.smiles : source.file;
    std::vector<Converted> molecules;
    std::string error;
    // A false result can still come with molecules read before the failure. They are written like
    // any others, while the status becomes 1.
    const bool ok = readers.read(s, molecules, error);
    if (!ok) {
      sink.message(Severity::error, program + label + ": " + error);
      result.status = 1;
    }
    if (!molecules.empty()) look();
    const std::string stem =
        source.file.empty() ? std::string("SMILES") : fs::path(source.file).stem().string();
    for (size_t k = 0; k < molecules.size(); ++k) {
      Converted& c = molecules[k];
      const std::string where =
          program + label + (molecules.size() > 1 ? " #" + std::to_string(k + 1) : "") + ": ";
      for (const std::string& w : c.warnings)
        sink.message(Severity::warning, where + "warning: " + w);
      if (!c.refusal.empty()) {
        sink.message(Severity::refusal, where + "refused: " + c.refusal);
        result.status = 1;
        continue;
      }
      // The order is the given name, the title, the file's stem, then MOLECULE. The title counts
      // only for SMILES or a source with several molecules, so a caffeine.sdf holding one molecule
      // is named after the file whatever its title.
      std::string base;
      if (!options.name.empty()) base = base_name(options.name);
      else if (molecules.size() > 1 || source.file.empty()) base = base_name(c.title);
      if (base.empty()) base = base_name(stem);
      if (base.empty()) base = "MOLECULE";
      // Kept apart from base, so that each retry below numbers from the name first asked for and
      // not from one already numbered.
      const std::string wanted = base;
      base = unique_name(base, taken);
      if (base.empty()) {
        sink.message(Severity::refusal, where + "refused: no free name for " + wanted);
        result.status = 1;
        continue;
      }

      Molecule& m = c.molecule;
      m.name = c.title.empty() ? stem : c.title;
      orient(m, options.keep_axes);
      size_t kinds = 0;
      // Each comparison adds 0 or 1: two double bonds and one aromatic among singles give 3.
      for (const Bond& b : m.bonds) kinds += b.kind != "SINGLE";
      if (kinds > 0 && options.dat)
        sink.message(Severity::warning,
                     where + "warning: *.dat keeps no bond kinds: " + std::to_string(kinds) +
                         " double, triple, aromatic or amide " +
                         (kinds == 1 ? "bond draws" : "bonds draw") +
                         " as single there (*.mol keeps them)");

      // Each format that fits, written to a temporary file, then all of
      // them given one free name: a name another writer takes meanwhile
      // makes them try the next number.
      struct File {
        std::string ext;
        Temporary temp;
        // Once set, this format is out: the placing loop skips it and the report at the end prints
        // it. The other format still goes ahead.
        std::string problem;
        Severity severity = Severity::error;
        bool placed = false;
      };
      std::vector<File> files;
      for (const std::string& ext : extensions) {
        File f{ext, {}, ""};
        std::string text;
        const bool fits = ext == ".MOL" ? write_mol(m, text, error) : write_dat(m, text, error);
        if (!fits) {
          f.problem = "refused " + base + ext + ": " + error;
          f.severity = Severity::refusal;
        } else if (!write_temporary(options.into, base + ext, text, f.temp, error)) {
          f.problem = error;
        }
        files.push_back(f);
      }
      // Both files end up under one base. If X.MOL is placed and X.DAT is then lost to another
      // writer, X.MOL is taken back and both try the next name.
      for (;;) {
        bool lost = false;
        for (File& f : files) {
          if (!f.problem.empty()) continue;
          const std::string path = (fs::path(options.into) / (base + f.ext)).string();
          const Placed placed = place(f.temp, path, options.force, error);
          if (placed == Placed::done) {
            f.placed = true;
            continue;
          }
          if (placed == Placed::failed) {
            discard(f.temp);
            f.problem = error;
            continue;
          }
          lost = true;
          // Recorded so that taken, without --force, turns this name down when unique_name runs
          // again.
          present[base + f.ext].push_back(base + f.ext);
          break;
        }
        if (!lost) break;
        // Must come before base changes, since the path to take back is built from it.
        for (File& f : files)
          if (f.placed) {
            unplace((fs::path(options.into) / (base + f.ext)).string(), f.temp);
            f.placed = false;
          }
        base = unique_name(wanted, taken);
        if (base.empty()) break;
      }
      if (base.empty()) {
        for (File& f : files)
          if (f.problem.empty()) discard(f.temp);
        sink.message(Severity::refusal, where + "refused: no free name for " + wanted);
        result.status = 1;
        continue;
      }
      // A name taken by an earlier molecule of this same run draws no warning, only one found in
      // the folder.
      if (base != wanted && !written.count(wanted + extensions.front()))
        sink.message(Severity::warning, where + "warning: " + wanted + " is taken in " +
                                            options.into + ", written as " + base +
                                            " (--force overwrites)");
      for (const File& f : files) {
        if (!f.problem.empty()) {
          sink.message(f.severity, where + f.problem);
          result.status = 1;
          continue;
        }
        const std::string file = base + f.ext;
        if (options.force && present.count(file))
          remove_case_twins(options.into, file, present[file]);
        written.insert(file);
        result.written.push_back(
            {(fs::path(options.into) / file).string(), file, s, k, m.atoms.size(), m.bonds.size()});
        // The sink gets a reference into result.written, which a later push_back may move; a sink
        // that keeps the record must copy it.
        sink.written(result.written.back());
      }
    }
  }
  // The reader ends by itself, collected by the next reading or
  // collect_readers(), not waited for here.
  readers.end();
  // Does not block unless more than four ended children are still uncollected.
  collect_readers(false);
  return result;
}

}  // namespace molconv
