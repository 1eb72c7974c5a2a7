// Putting the converter's files in place: never a partial file under a
// final name, and never a file replaced that another writer put there
// meanwhile (two converters into one folder keep both outputs).
#pragma once

#include <string>
#include <vector>

namespace molconv {

// A file written whole but not yet under its name: a file of the folder
// without any name (O_TMPFILE), held open, where the file system has
// them; else a hidden file named after the final name.
struct Temporary {
  int fd = -1;         // the unnamed file, or -1
  std::string path;    // the hidden file's path, when it has one
  std::string folder;  // where it was written
};

// Writes `content` to a new temporary file in `folder`, for `final_name`.
// On failure nothing is left and `error` names `final_name` and the reason
// ("cannot write X: File too large").
bool write_temporary(const std::string& folder, const std::string& final_name,
                     const std::string& content, Temporary& temp, std::string& error);

enum class Placed { done, taken, failed };

// Gives the temporary file the name `path` (in its folder). Unless
// `replace`, only when no file of that name exists, decided atomically (a
// link of the unnamed file, renameat2 RENAME_NOREPLACE, or a hard link
// where the file system has no such rename): `taken` then, and the
// temporary stays for another name. On failure `error` names `path`.
// Done, the temporary is spent.
Placed place(Temporary& temp, const std::string& path, bool replace, std::string& error);

// Takes a file just placed back to a temporary (to try another name).
void unplace(const std::string& path, Temporary& temp);

// Removes a temporary not placed.
void discard(Temporary& temp);

// Removes the files of `folder` named in `names` (the spellings of the DOS
// name of `file` that the folder was seen to hold) other than `file`
// itself, now that `file` stands there: DOS sees one name there.
void remove_case_twins(const std::string& folder, const std::string& file,
                       const std::vector<std::string>& names);

}  // namespace molconv
