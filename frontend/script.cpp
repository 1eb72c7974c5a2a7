/*
 * Turns the text of an input script into timed events, or into one message saying which line is
 * wrong and why. load_script checks and reads the file, then hands its text to parse_script, which
 * cuts it into lines and gives each one to a fresh LineParser. The parsers share one Script: wait
 * moves its end_us forward, and the other commands stamp their events with the end_us reached so
 * far, so lines must be parsed in file order. An empty string from a command means success; the
 * first other result ends the parse and empties the script.
 */
#include "frontend/script.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "frontend/cp437.h"

namespace frontend {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The views point into s, so its text must outlive them. No view is empty, which is why callers
// may read w[i][0] unchecked.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Drops a trailing comment: words from the first one starting with #.
void drop_comment(std::vector<std::string_view>& w, size_t from) {
  for (size_t i = from; i < w.size(); ++i) {
    if (w[i][0] == '#') {
      w.resize(i);
      return;
    }
  }
}

// Twelve digits at most keep value below 10^12, so it cannot overflow before the limit is checked;
// leading zeros count towards the twelve. value may have changed even when this returns false.
bool parse_count(std::string_view s, uint64_t limit, uint64_t& value) {
  if (s.empty() || s.size() > 12) return false;
  value = 0;
  for (char c : s) {
    if (!std::isdigit(uint8_t(c))) return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return value <= limit;
}

// A lone sign leaves an empty string, and "--5" leaves "-5"; parse_count refuses both. "+5" gives
// 5.
bool parse_mickeys(std::string_view s, int& value) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  if (!parse_count(s, 32767, magnitude)) return false;
  value = negative ? -int(magnitude) : int(magnitude);
  return true;
}

bool parse_button(std::string_view s, pc::mouse::Button& b) {
  if (s == "left") b = pc::mouse::left;
  else if (s == "right") b = pc::mouse::right;
  else if (s == "middle") b = pc::mouse::middle;
  else return false;
  return true;
}

// A shot name becomes a file name in the shots folder: letters, digits,
// '-', '_' and '.', not starting with '.', so it cannot leave the folder.
bool valid_shot_name(std::string_view s) {
  if (s.empty() || s.size() > max_shot_name || s[0] == '.') return false;
  for (char c : s) {
    if (!std::isalnum(uint8_t(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

class LineParser {
 public:
  LineParser(Script& script, int line) : script(script), line(line) {}

  // Returns an empty string when the line is good, else what is wrong.
  std::string parse(std::string_view text) {
    std::vector<std::string_view> w = words(text);
    if (w.empty() || w[0][0] == '#') return {};
    const std::string_view command = w[0];
    // type gets the raw line, since splitting it into words would lose runs of blanks and dropping
    // comments would cut the text at a #.
    if (command == "type") return type(text);
    // The key name comes before any comment, so "key #" is the # key.
    drop_comment(w, command == "key" ? 2 : 1);
    if (command == "wait") return wait(w);
    if (command == "key") return key(w);
    if (command == "mouse") return mouse(w);
    if (command == "shot") return shot(w);
    return "unknown command \"" + std::string(command) +
           "\" (commands: wait, key, type, mouse, shot)";
  }

 private:
  ScriptEvent& add(ScriptEvent::Kind kind) {
    // The reference holds only until the next add, which may move the events, so callers fill it
    // in at once.
    ScriptEvent& e = script.events.emplace_back();
    e.kind = kind;
    e.at_us = script.end_us;
    e.line = line;
    return e;
  }

  std::string wait(const std::vector<std::string_view>& w) {
    uint64_t ms = 0;
    if (w.size() != 2 || !parse_count(w[1], max_wait_ms, ms)) {
      return "wait takes one number of milliseconds (0 to " + std::to_string(max_wait_ms) + ")";
    }
    // No event is added, only the clock moves: after "wait 250" twice the next event is at 500000
    // us. A file of the largest size, filled with the longest waits, stays far below the 64-bit
    // range.
    script.end_us += ms * 1000;
    return {};
  }

  std::string key(const std::vector<std::string_view>& w) {
    if (w.size() != 2) return "key takes one key name";
    const std::optional<Keystroke> k = named_key(w[1]);
    if (!k) return "unknown key \"" + std::string(w[1]) + "\"";
    add(ScriptEvent::Kind::key).key = *k;
    return {};
  }

  std::string type(std::string_view text) {
    // The first "type" found is the command itself, as only blanks can stand before it. Just one
    // blank after it is dropped, so two blanks before the text type one space.
    size_t start = text.find("type") + 4;
    if (start < text.size() && blank(text[start])) ++start;
    const std::string_view rest = start < text.size() ? text.substr(start) : std::string_view{};
    if (rest.empty()) return "type needs text";
    std::vector<char32_t> chars;
    if (!decode_utf8(rest, chars)) return "type text is not valid UTF-8";
    // Keystrokes are gathered here first, so a bad character late in the text adds no events at
    // all.
    std::vector<Keystroke> keys;
    for (char32_t c : chars) {
      const std::optional<uint8_t> code =
          c == '\t' ? std::optional<uint8_t>(9) : unicode_to_cp437(c);
      // Tab is the one control code let through; it was mapped by hand above and gets its own scan
      // code below.
      if (!code || (*code < 32 && *code != 9))
        return "type text has a character the keyboard cannot send";
      keys.push_back(*code == 9 ? Keystroke{9, scan::tab} : char_key(*code));
    }
    for (const Keystroke& k : keys) add(ScriptEvent::Kind::key).key = k;
    return {};
  }

  std::string mouse(const std::vector<std::string_view>& w) {
    if (w.size() == 4 && w[1] == "move") {
      int dx = 0, dy = 0;
      if (!parse_mickeys(w[2], dx) || !parse_mickeys(w[3], dy)) {
        return "mouse move takes two whole numbers of mickeys (-32767 to 32767)";
      }
      ScriptEvent& e = add(ScriptEvent::Kind::move);
      e.dx = dx;
      e.dy = dy;
      return {};
    }
    if (w.size() == 3 && (w[1] == "press" || w[1] == "release")) {
      pc::mouse::Button b = pc::mouse::left;
      if (!parse_button(w[2], b)) return "mouse button must be left, right or middle";
      ScriptEvent& e = add(ScriptEvent::Kind::button);
      e.button = b;
      e.down = w[1] == "press";
      return {};
    }
    // Also reached when the number of words is wrong: "mouse move 5" has three words and fits
    // neither form above.
    return "mouse takes: move DX DY, press BUTTON or release BUTTON";
  }

  std::string shot(const std::vector<std::string_view>& w) {
    if (w.size() != 2 || !valid_shot_name(w[1])) {
      return "shot takes one name of letters, digits, '-', '_' and '.' (at most " +
             std::to_string(max_shot_name) + ", not starting with '.')";
    }
    add(ScriptEvent::Kind::shot).name = std::string(w[1]);
    return {};
  }

  Script& script;
  int line;
};

}  // namespace

bool parse_script(std::string_view text, Script& script, std::string& error) {
  script = Script{};
  // Editors on some systems begin a UTF-8 text with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  size_t pos = 0;
  // The <= lets an empty text, or the end after a final newline, count as one more empty line,
  // which parses as nothing. The break below ends the loop once a line reaches the end of the
  // text.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Lines ending in CR LF would otherwise carry the CR into the last word or into typed text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    LineParser parser(script, number);
    const std::string problem = parser.parse(line);
    if (!problem.empty()) {
      error = "line " + std::to_string(number) + ": " + problem + ": " + std::string(line);
      script = Script{};
      return false;
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  return true;
}

// A script is a small text file: anything else (a folder, a device, a pipe,
// a huge file) is refused before a byte is read, so a wrong path can neither
// pass for an empty script nor be read until memory runs out.
bool load_script(const std::string& path, Script& script, std::string& error) {
  // stat comes before the open because opening a pipe could block until something writes to it. It
  // follows symbolic links, so a link to a regular file is accepted.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = "cannot read the script " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "the script " + path + " is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "the script " + path + " is not a regular file";
    return false;
  }
  if (st.st_size > max_script_bytes) {
    error = "the script " + path + " is larger than 1 MB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script " + path;
    return false;
  }
  // Read at most one byte past the limit: the file may have grown since.
  std::string text(size_t(max_script_bytes) + 1, '\0');
  // A file shorter than the buffer sets the stream's fail and end flags, which is the normal case
  // here. So gcount gives the true length, and only bad() is taken as a read error.
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  if (in.bad()) {
    error = "cannot read the script " + path;
    return false;
  }
  if (text.size() > size_t(max_script_bytes)) {
    error = "the script " + path + " is larger than 1 MB";
    return false;
  }
  if (!parse_script(text, script, error)) {
    error = "script " + path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace frontend
