#include "frontend/headless.h"

#include <algorithm>
#include <cstdio>

#include "frontend/shots.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace frontend {

// What the script gives at time 0 is delivered when the program first polls
// or waits, not here: the machine is not on yet, and switching it on
// empties the keyboard buffer.
HeadlessHost::HeadlessHost(Script script, std::string folder, bool exit_shot)
    : player(std::move(script), folder),
      shots_folder(std::move(folder)),
      exit_shot_wanted(exit_shot) {}

void HeadlessHost::wait(pc::Wait kind, uint64_t until_us) {
  if (kind == pc::Wait::key) {
    // Straight to the next scripted event; with none left, the wait would
    // last for ever: a stall.
    if (player.used_up()) {
      clock_us = std::max(clock_us, stall_at());
      stall();
    }
    clock_us = player.advance(clock_us, std::max(clock_us, *player.next_at()));
    return;
  }
  // Input that can no longer come (script used up, or a keystroke held back
  // by a buffer the program never reads) ends the run after the stall time.
  if ((player.used_up() || player.held()) && until_us >= stall_at()) {
    clock_us = std::max(clock_us, stall_at());
    stall();
  }
  clock_us = player.advance(clock_us, until_us);
}

void HeadlessHost::pump() { player.deliver_until(clock_us); }

void HeadlessHost::exit_shot() {
  if (exit_shot_written) return;
  exit_shot_written = true;
  std::string error;
  if (!write_shot(shots_folder, "exit", error)) {
    std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
    exit_shot_failed = true;
  }
}

void HeadlessHost::stall() {
  exit_shot();
  std::fprintf(stderr,
               "kaloskop: the script is used up and the program waited %llu s for input; "
               "shot \"exit\" written, ending with status %d\n",
               (unsigned long long)(stall_us / 1'000'000), stall_status);
  pc::exit_program(stall_status);
}

void HeadlessHost::finish(int) {
  if (exit_shot_wanted) exit_shot();
}

int HeadlessHost::final_status(int status) const {
  const int failed = player.failed_shots() + (exit_shot_failed ? 1 : 0);
  if (status != 0 || failed == 0) return status;
  std::fprintf(stderr, "kaloskop: %d shot%s not written, ending with status %d\n", failed,
               failed == 1 ? "" : "s", shot_failure_status);
  return shot_failure_status;
}

}  // namespace frontend
