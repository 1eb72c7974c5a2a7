// The files given on the command line, made ready for the program: each
// converted with the converter's own code into one folder per set of files,
// which the menu then lists. The viewer's own *.mol and *.dat files are
// taken as they are. An unchanged set is not converted again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace frontend::desktop {

struct Opened {
  std::string folder;  // host folder holding the files, 8.3 names
  // The file to show first (NAME.MOL or NAME.DAT, the first molecule of the
  // first FILE that could be read); empty when a FOLDER came first or
  // nothing could be read.
  std::string first_mol, first_dat;
  int files_given = 0;     // FILEs, and the files of each FOLDER
  int files_opened = 0;    // of them, those that gave a molecule
  bool converted = false;  // false: the folder of an earlier start served
  // The messages of files that could not be read or converted (or
  // molecules refused), as the converter printed them.
  std::vector<std::string> problems;
};

// The converter's choices for the files it reads (the viewer's own files
// are taken as they are): a set converted with other choices gets a folder
// of its own.
struct ConvertChoices {
  std::string format;  // Open Babel's format id; empty: by the extension
  bool keep_axes = false;
  bool no_hydrogens = false;
  bool operator==(const ConvertChoices&) const = default;
};

// Each message line as the converter prints it ("kaloskop: FILE: ...").
using MessageSink = std::function<void(const std::string& line)>;

// Opens `paths` (files and folders, as given) into a folder under
// `cache_root`. False with `error` when the folder cannot be made.
bool open_files(const std::vector<std::string>& paths, const std::string& cache_root,
                Opened& opened, const MessageSink& message, std::string& error,
                const ConvertChoices& choices = {});

// The same in a child process, so that the converter's library and its
// plugins stay out of the calling process: the messages come as they are
// made. False with `error` also when the child breaks off.
bool open_files_apart(const std::vector<std::string>& paths, const std::string& cache_root,
                      Opened& opened, const MessageSink& message, std::string& error,
                      const ConvertChoices& choices = {});

// The folder for a set of files: 8 hex digits of a hash of their absolute
// paths in order (a valid DOS name).
std::string set_folder_name(const std::vector<std::string>& absolute_paths);

}  // namespace frontend::desktop
