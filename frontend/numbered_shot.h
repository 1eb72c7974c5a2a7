// The window's screenshot key: the shot picture under the next free name
// kaloskop-NNNN.png in the shots folder.
#pragma once

#include <string>

namespace frontend {

// Claims the first free name kaloskop-NNNN.EXT in `folder`, trying the
// numbers from `number` up to 9999, by creating the file exclusively: so no
// file is ever overwritten, not even one made meanwhile by someone else.
// True with `path` the empty file made and `number` its number; false with
// `error` the reason (errno) `path` could not be made, or 0 when every
// number was taken.
bool claim_numbered(const std::string& folder, const char* ext, int& number, std::string& path,
                    int& error);

class NumberedShots {
 public:
  explicit NumberedShots(std::string folder) : folder(std::move(folder)) {}

  // Writes the booted PC's screen (cursor shown, as in a script's shot).
  // True with `said` naming the file written; false with `said` naming the
  // file and the reason, and no file left behind.
  bool write(std::string& said);

 private:
  std::string folder;
  int next_number = 1;
};

}  // namespace frontend
