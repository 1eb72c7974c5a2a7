// Input scripts: one command a line, timed by the waits before it.
//
//   wait MS              let MS milliseconds pass before the next command
//   key NAME             one keystroke (see named_key)
//   type TEXT            the characters of TEXT, one keystroke each
//   mouse move DX DY     motion in mickeys, positive right and down
//   mouse press B        B is left, right or middle; also mouse release B
//   shot NAME            write the visible screen to NAME.png (and .txt, .attr)
//
// A line whose first non-blank character is # is a comment, as is anything
// from a # that follows the arguments of wait, key, mouse and shot. TEXT is
// taken literally to the end of the line, so `type a # b` types all of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/keys.h"
#include "pc/mouse.h"

namespace frontend {

struct ScriptEvent {
  enum class Kind : uint8_t { key, move, button, shot };
  Kind kind = Kind::key;
  uint64_t at_us = 0;  // script time: the sum of the waits before it
  int line = 0;        // where it was written
  Keystroke key;
  int dx = 0, dy = 0;
  pc::mouse::Button button = pc::mouse::left;
  bool down = false;
  std::string name;  // shot name
};

struct Script {
  std::vector<ScriptEvent> events;  // in script order (times never decrease)
  uint64_t end_us = 0;              // the time its last line reaches
};

constexpr uint64_t max_wait_ms = 86'400'000;  // one day per wait line
constexpr size_t max_shot_name = 64;

// Parses a script. On a bad line returns false with `error` naming the line
// number and what is wrong with it.
bool parse_script(std::string_view text, Script& script, std::string& error);
// The largest script file read (1 MB).
constexpr long max_script_bytes = 1 << 20;
// Reads and parses a script file; `error` also names the file. A folder,
// anything but a regular file, or a file over the limit is refused unread.
bool load_script(const std::string& path, Script& script, std::string& error);

}  // namespace frontend
