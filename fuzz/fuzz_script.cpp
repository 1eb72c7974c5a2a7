// The input script parser on fuzzed text. Besides surviving any input, a
// script must mean line by line what its lines mean alone: each line parsed
// by itself gives the same events (shifted by the waits before it), the
// first bad line of the whole is the first line that is bad alone, CR LF
// line ends change nothing, and a script file reads as its text parses.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/script.h"
#include "fuzz/fuzz_check.h"

namespace {

using frontend::Script;
using frontend::ScriptEvent;

bool same_event(const ScriptEvent& a, const ScriptEvent& b) {
  return a.kind == b.kind && a.at_us == b.at_us && a.line == b.line &&
         a.key.character == b.key.character && a.key.scan == b.key.scan && a.dx == b.dx &&
         a.dy == b.dy && a.button == b.button && a.down == b.down && a.name == b.name;
}

bool same_script(const Script& a, const Script& b) {
  if (a.end_us != b.end_us || a.events.size() != b.events.size()) return false;
  for (size_t i = 0; i < a.events.size(); ++i)
    if (!same_event(a.events[i], b.events[i])) return false;
  return true;
}

// The line number an error message starts with ("line N: ..."), 0 if none.
int error_line(const std::string& error) {
  if (error.rfind("line ", 0) != 0) return 0;
  int n = 0;
  size_t i = 5;
  while (i < error.size() && error[i] >= '0' && error[i] <= '9' && n < 10'000'000)
    n = n * 10 + (error[i++] - '0');
  return i < error.size() && error[i] == ':' ? n : 0;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      return lines;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

void check_events(const Script& s, size_t line_count) {
  uint64_t at = 0;
  int line = 0;
  for (const ScriptEvent& e : s.events) {
    FUZZ_CHECK(e.at_us >= at && e.at_us <= s.end_us);
    FUZZ_CHECK(e.line >= line && e.line >= 1 && size_t(e.line) <= line_count);
    at = e.at_us;
    line = e.line;
    switch (e.kind) {
      case ScriptEvent::Kind::move:
        FUZZ_CHECK(e.dx >= -32767 && e.dx <= 32767 && e.dy >= -32767 && e.dy <= 32767);
        break;
      case ScriptEvent::Kind::shot:
        // A shot name stays inside the shots folder.
        FUZZ_CHECK(!e.name.empty() && e.name.size() <= frontend::max_shot_name && e.name[0] != '.');
        FUZZ_CHECK(e.name.find('/') == std::string::npos && e.name.find('\\') == std::string::npos);
        break;
      case ScriptEvent::Kind::key: FUZZ_CHECK(e.key.character != 0 || e.key.scan != 0); break;
      case ScriptEvent::Kind::button: break;
    }
  }
  FUZZ_CHECK(s.end_us <= uint64_t(line_count) * frontend::max_wait_ms * 1000);
}

std::string script_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/ksscriptXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) __builtin_trap();
  close(fd);
  script_file = name;
  std::atexit([] { std::remove(script_file.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = lines_of(text);

  Script whole;
  std::string error;
  const bool ok = frontend::parse_script(text, whole, error);
  if (ok) {
    check_events(whole, lines.size());
  } else {
    FUZZ_CHECK(whole.events.empty() && whole.end_us == 0);
    FUZZ_CHECK(error_line(error) >= 1 && size_t(error_line(error)) <= lines.size());
  }

  // Line by line.
  uint64_t offset = 0;
  size_t event = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    Script alone;
    std::string alone_error;
    // A byte-order mark is skipped at the start of a script only, so a later
    // line is parsed alone behind an empty first line.
    std::string behind = i == 0 ? "" : "\n";
    behind += lines[i];
    const int alone_line = i == 0 ? 1 : 2;
    const bool line_ok = frontend::parse_script(behind, alone, alone_error);
    if (!ok && size_t(error_line(error)) == i + 1) {
      FUZZ_CHECK(!line_ok && error_line(alone_error) == alone_line);
      break;
    }
    FUZZ_CHECK(line_ok);
    for (ScriptEvent e : alone.events) {
      e.at_us += offset;
      e.line = int(i + 1);
      if (ok) FUZZ_CHECK(event < whole.events.size() && same_event(e, whole.events[event]));
      ++event;
    }
    offset += alone.end_us;
  }
  if (ok) FUZZ_CHECK(event == whole.events.size() && offset == whole.end_us);

  // CR LF line ends mean the same as LF.
  if (text.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    Script s;
    std::string e;
    FUZZ_CHECK(frontend::parse_script(crlf, s, e) == ok);
    if (ok) FUZZ_CHECK(same_script(s, whole));
    if (!ok) FUZZ_CHECK(error_line(e) == error_line(error));
  }

  // The same text read from a file.
  {
    std::FILE* f = std::fopen(script_file.c_str(), "wb");
    if (f == nullptr) __builtin_trap();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    Script s;
    std::string e;
    FUZZ_CHECK(frontend::load_script(script_file, s, e) == ok);
    if (ok) FUZZ_CHECK(same_script(s, whole));
    if (!ok) FUZZ_CHECK(e.find(script_file) != std::string::npos);
  }
  return 0;
}
