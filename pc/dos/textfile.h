// DOS text files, read line by line. A line ends at CR, CR LF or a bare LF;
// control-Z ends the text; a line longer than 255 characters is cut to 255
// (the rest is read and dropped). Reading past the end gives empty lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/files.h"

namespace pc::dos {

struct TextFile {
  File file;
  std::string buffer;  // read-ahead
  size_t pos = 0;
  bool at_eof = false;
};

uint16_t open_text(TextFile& t, std::string_view path);
uint16_t read_line(TextFile& t, std::string& line);
bool text_eof(TextFile& t);  // no more characters before the end (or control-Z)
uint16_t rewind(TextFile& t);
uint16_t close_text(TextFile& t);

}  // namespace pc::dos
