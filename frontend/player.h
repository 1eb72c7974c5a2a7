// Plays a script into the PC: keystrokes into the BIOS buffer, mouse motion
// and buttons into the mouse, shots into the shots folder, each at its time.
// Used by both hosts; the headless one drives it by virtual time, the window
// by real time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frontend/script.h"

namespace frontend {

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  ScriptPlayer(Script script, std::string shots_folder);

  // Delivers, in script order, every event due at or before `now_us`.
  // Events are never lost: a keystroke that finds the BIOS buffer full waits
  // (with everything after it) until the program has read a key, as a typist
  // would; so `used_up` may stay false past the script's end.
  void deliver_until(uint64_t now_us);
  // For a virtual clock: moves it from `clock_us` on to `until_us`,
  // delivering each event due on the way with the clock at the event's own
  // time; returns where the clock then stands (never before `until_us`).
  uint64_t advance(uint64_t clock_us, uint64_t until_us);

  bool used_up() const { return next >= script.events.size(); }
  // When the next event is due (it may be earlier than now when held back).
  std::optional<uint64_t> next_at() const;
  // When the script's input ended: its last line's time, or later when
  // events were held back.
  uint64_t ended_us() const { return ended; }
  // The next event is a keystroke held back by a full buffer.
  bool held() const;
  // How many of the script's shots could not be written.
  int failed_shots() const { return failed; }

 private:
  Script script;
  std::string shots_folder;
  size_t next = 0;
  uint64_t ended = 0;
  int failed = 0;
};

}  // namespace frontend
