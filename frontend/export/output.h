// An output file written beside its final name and moved there only when
// complete, so that the final name never holds part of a film.
#pragma once

#include <string>

namespace frontend::exporting {

class PartialFile {
 public:
  PartialFile() = default;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile();  // removes the file unless it was committed

  // Creates an empty file of a fresh hidden name in the folder of
  // `final_path`. False, with `error` saying why, when it cannot.
  bool create(const std::string& final_path, std::string& error);
  const std::string& path() const { return partial; }
  // Gives the file its final name. Without `replace` an existing file of
  // that name stays and the commit fails.
  bool commit(bool replace, std::string& error);
  void discard();

 private:
  std::string partial, final_name;
};

// Whether a file (or anything) is at `path`.
bool exists(const std::string& path);

}  // namespace frontend::exporting
