/*
 * Walks a script's events in order with one index, passing each to the keyboard, the mouse or the
 * shot writer once its time has come. A full keyboard buffer stops the walk at that keystroke, and
 * a later call takes it up again.
 */
#include "frontend/player.h"

#include <algorithm>
#include <cstdio>

#include "frontend/shots.h"
#include "pc/keyboard.h"

namespace frontend {

ScriptPlayer::ScriptPlayer(Script s, std::string folder)
    : script(std::move(s)), shots_folder(std::move(folder)), ended(script.end_us) {}

std::optional<uint64_t> ScriptPlayer::next_at() const {
  if (used_up()) return std::nullopt;
  return script.events[next].at_us;
}

bool ScriptPlayer::held() const {
  return !used_up() && script.events[next].kind == ScriptEvent::Kind::key &&
         pc::keyboard::waiting() >= pc::keyboard::capacity;
}

uint64_t ScriptPlayer::advance(uint64_t clock_us, uint64_t until_us) {
  // Must stop when held: delivery would make no progress and the loop would never end.
  while (!used_up() && !held()) {
    // A held-back event may be due in the past; the maximum keeps the clock from running
    // backwards.
    const uint64_t at = std::max(clock_us, *next_at());
    if (at > until_us) break;
    clock_us = at;
    deliver_until(clock_us);
  }
  return std::max(clock_us, until_us);
}

void ScriptPlayer::deliver_until(uint64_t now_us) {
  while (!used_up() && script.events[next].at_us <= now_us) {
    const ScriptEvent& e = script.events[next];
    switch (e.kind) {
      case ScriptEvent::Kind::key:
        // Returns with the index unmoved, so the key is tried again and nothing behind it
        // overtakes it.
        if (pc::keyboard::waiting() >= pc::keyboard::capacity) return;
        pc::keyboard::push(e.key.character, e.key.scan);
        break;
      case ScriptEvent::Kind::move: pc::mouse::move(e.dx, e.dy); break;
      case ScriptEvent::Kind::button: pc::mouse::set_button(e.button, e.down); break;
      case ScriptEvent::Kind::shot: {
        std::string error;
        if (!write_shot(shots_folder, e.name, error)) {
          std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
          ++failed;
        }
        break;
      }
    }
    ended = std::max(ended, now_us);
    ++next;
  }
}

}  // namespace frontend
