// The headless host: a virtual clock that moves only when the program waits,
// the script as the only input, shots written as files.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/player.h"
#include "pc/host.h"

namespace frontend {

// How long the program may wait for input once the script is used up.
constexpr uint64_t stall_us = 60'000'000;
constexpr int stall_status = 124;
// A run that would end with 0 ends with this when a shot could not be
// written, so that a caller checking the status does not take missing
// pictures for success.
constexpr int shot_failure_status = 3;

class HeadlessHost final : public pc::Host {
 public:
  // `shots_folder`: where shots go; `exit_shot`: write the shot "exit" when
  // the program ends (a shots folder was set).
  HeadlessHost(Script script, std::string shots_folder, bool exit_shot);

  uint64_t now_us() override { return clock_us; }
  void wait(pc::Wait kind, uint64_t until_us) override;
  void pump() override;
  // Nothing is shown: shots scan out when the script asks for them.
  void new_frame(uint64_t) override {}
  void beep() override { ++beeps; }
  void finish(int status) override;
  // The status the run ends with for the program's `status`.
  int final_status(int status) const;

  int beeps = 0;

 private:
  uint64_t stall_at() const { return player.ended_us() + stall_us; }
  [[noreturn]] void stall();
  void exit_shot();

  ScriptPlayer player;
  std::string shots_folder;
  bool exit_shot_wanted;
  bool exit_shot_written = false;
  bool exit_shot_failed = false;
  uint64_t clock_us = 0;
};

}  // namespace frontend
