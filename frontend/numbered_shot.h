// The window's screenshot key: the shot picture under the next free name
// kaloskop-NNNN.png in the shots folder.
#pragma once

#include <string>

namespace frontend {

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
