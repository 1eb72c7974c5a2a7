// Putting the converter's files in place: never a partial file under a
// final name, and never a file replaced that another writer put there
// meanwhile (two converters into one folder keep both outputs).
#pragma once

#include <string>
#include <vector>

namespace molconv {

// Writes `content` to a new hidden file in `folder`, named after
// `final_name`; on success `temp` is its path. On failure nothing is left
// and `error` names `final_name` and the reason ("cannot write X: File too
// large").
bool write_temporary(const std::string& folder, const std::string& final_name,
                     const std::string& content, std::string& temp, std::string& error);

enum class Placed { done, taken, failed };

// Gives the temporary file the name `path`. Unless `replace`, only when no
// file of that name exists, decided atomically (renameat2 RENAME_NOREPLACE,
// or a hard link where the file system has no such rename): `taken` then,
// and the temporary stays for another name. On failure `error` names `path`.
Placed place(const std::string& temp, const std::string& path, bool replace, std::string& error);

// Takes a file just placed back to its temporary name (to try another name).
void unplace(const std::string& path, const std::string& temp);

// Removes the files of `folder` named in `names` (the spellings of the DOS
// name of `file` that the folder was seen to hold) other than `file`
// itself, now that `file` stands there: DOS sees one name there.
void remove_case_twins(const std::string& folder, const std::string& file,
                       const std::vector<std::string>& names);

}  // namespace molconv
