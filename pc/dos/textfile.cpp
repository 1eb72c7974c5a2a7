#include "pc/dos/textfile.h"

namespace pc::dos {

namespace {

constexpr uint32_t chunk = 4096;
constexpr size_t longest_line = 255;
constexpr char end_of_text = 26;  // control-Z

// Makes sure a character waits in the buffer unless the text has ended.
uint16_t fill(TextFile& t) {
  if (t.at_eof || t.pos < t.buffer.size()) return ok;
  t.buffer.resize(chunk);
  t.pos = 0;
  uint32_t got = 0;
  const uint16_t error = read(t.file, t.buffer.data(), chunk, got);
  t.buffer.resize(got);
  if (error) return error;
  if (got == 0) t.at_eof = true;
  return ok;
}

// The next character, or false at the end of the text (end of file or
// control-Z, which stays the end until the file is rewound).
uint16_t next(TextFile& t, char& c, bool& have) {
  have = false;
  if (const uint16_t error = fill(t)) return error;
  if (t.at_eof) return ok;
  if (t.buffer[t.pos] == end_of_text) {
    t.at_eof = true;
    return ok;
  }
  c = t.buffer[t.pos];
  have = true;
  return ok;
}

}  // namespace

uint16_t open_text(TextFile& t, std::string_view path) {
  t.buffer.clear();
  t.pos = 0;
  t.at_eof = false;
  return open_read(t.file, path);
}

uint16_t read_line(TextFile& t, std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    bool have = false;
    if (const uint16_t error = next(t, c, have)) return error;
    if (!have) return ok;
    ++t.pos;
    if (c == '\n') return ok;
    if (c == '\r') {
      if (const uint16_t error = next(t, c, have)) return error;
      if (have && c == '\n') ++t.pos;
      return ok;
    }
    if (line.size() < longest_line) line += c;
  }
}

bool text_eof(TextFile& t) {
  char c = 0;
  bool have = false;
  if (next(t, c, have) != ok) return true;
  return !have;
}

uint16_t rewind(TextFile& t) {
  t.buffer.clear();
  t.pos = 0;
  t.at_eof = false;
  return seek(t.file, 0);
}

uint16_t close_text(TextFile& t) {
  t.buffer.clear();
  t.pos = 0;
  t.at_eof = false;
  return close(t.file);
}

}  // namespace pc::dos
