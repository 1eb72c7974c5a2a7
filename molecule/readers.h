// The two molecule file readers. Both open `name` relative to the current
// directory. A refused file comes back with its reason; the caller decides
// how to show it.
#pragma once

#include <string>
#include <string_view>

#include "pc/dos/textfile.h"

namespace molecule {

// What a reader made of a file.
struct ReadResult {
  bool read = false;
  // Why the file was refused, in the words of the status line; empty when
  // it was read.
  std::string refusal;
  // The file could not be opened (gone, a directory, no permission): the
  // list that named it is out of date.
  bool not_opened = false;
};

ReadResult lies_ein_mol(std::string_view name);
ReadResult lies_ein_dat(std::string_view name);

// For the readers: a file read.
ReadResult accepted();
// For the readers: closes `file` and returns `message` as the refusal.
ReadResult reject(pc::dos::TextFile& file, std::string_view message);
// For the readers: opens `name`, or returns false with `refused` saying why
// it cannot be opened ("cannot open NAME: a directory").
bool open_molecule(pc::dos::TextFile& file, std::string_view name, ReadResult& refused);

}  // namespace molecule
