// The two molecule file readers. Both open `name` relative to the current
// directory. A refused file leaves its reason in `refusal` and the reader
// returns false; the caller decides how to show it.
#pragma once

#include <string>
#include <string_view>

#include "pc/dos/textfile.h"

namespace molecule {

bool lies_ein_mol(std::string_view name);
bool lies_ein_dat(std::string_view name);

// Why the last read refused its file, in the words of the status line;
// empty after a read that succeeded.
extern std::string refusal;

// True when the last refusal was that the file could not be opened (gone,
// a directory, no permission): the list that named it is out of date.
extern bool open_refused;

// For the readers: records `message` as the refusal, closes `file` and
// returns false.
bool reject(pc::dos::TextFile& file, std::string_view message);
// For the readers: opens `name`, or records why it cannot be opened
// ("cannot open NAME: a directory") and returns false.
bool open_molecule(pc::dos::TextFile& file, std::string_view name);

}  // namespace molecule
