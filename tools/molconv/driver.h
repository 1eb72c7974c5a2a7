// The converter's work on a list of files: each read apart in a child
// process, its molecules turned to their first view, named, written in the
// viewer's formats and reported. molconv's main parses the command line and
// calls convert(); the viewer calls it the same way to open a file in its
// own process.
//
// How to call it:
//
//   molconv::Options options;
//   options.into = folder;                      // an existing folder
//   molconv::StreamSink sink(std::cout, std::cerr);
//   const molconv::Result result = molconv::convert({{"caffeine.sdf"}}, options, sink);
//   for (const molconv::Output& out : result.written) ... out.path ...
//
// The sink gets each message line as molconv prints it ("molconv: FILE:
// warning: ...", without the line end) and each file once it stands under
// its final name. StreamSink prints them as molconv does: the messages to
// its error stream, "NAME.MOL  N atoms, M bonds" to its output stream. A
// sink of one's own may keep, show or drop them. result.status is what
// molconv ends with: 0 when everything was written, 1 when something was
// refused or unreadable, 2 when the options themselves are wrong (no such
// folder, a name without letters).
//
// The files are read in turn by one child process, each within
// options.limits; a file whose reading faults or passes a limit is reported
// and skipped, and the next one gets a new child. The child ends with the
// call, or with the caller; a caller that ends on a signal calls
// stop_reader() from its handler to end it at once. Open Babel itself is
// loaded in the child only; the calling process stays without it. The
// child's end is not waited for (collect_readers). Writes past a file size
// limit fail with a message: SIGXFSZ is ignored from the first write on.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "convert.h"

namespace molconv {

// A file, or (file empty) a SMILES string.
struct Source {
  std::string file;
  std::string smiles;
};

struct Options {
  ReadOptions read;
  std::string into = ".";           // the folder written into
  bool mol = true;                  // write NAME.MOL
  bool dat = true;                  // write NAME.DAT
  std::string name;                 // the first output's name; empty: from the file or title
  bool keep_axes = false;           // keep the file's own axes (only centre the molecule)
  bool force = false;               // replace files of the same name already in the folder
  ReaderLimits limits;              // each file's reader: its memory and time
  std::string program = "molconv";  // the messages' first word
};

// One file written.
struct Output {
  std::string path;     // the folder joined with `file`
  std::string file;     // NAME.MOL or NAME.DAT
  size_t source = 0;    // which of the sources
  size_t molecule = 0;  // which molecule of that source, from 0
  size_t atoms = 0, bonds = 0;
};

enum class Severity { warning, refusal, error };

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void message(Severity severity, const std::string& line) = 0;
  virtual void written(const Output& output) = 0;
};

// molconv's own reporting.
class StreamSink : public Sink {
 public:
  StreamSink(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void message(Severity severity, const std::string& line) override;
  void written(const Output& output) override;

 private:
  std::ostream& out_;
  std::ostream& err_;
};

struct Result {
  int status = 0;
  std::vector<Output> written;
};

Result convert(const std::vector<Source>& sources, const Options& options, Sink& sink);

}  // namespace molconv
