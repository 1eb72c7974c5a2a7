// What the Linux side hands the PC before the program starts, the way a DOS
// emulator is told which program to run, from which folder, with which
// prepared files and keys typed ahead. The program itself reads no command
// line: it finds its home from its own path and reads its options file.
#pragma once

#include <string>
#include <vector>

#include "frontend/keys.h"
#include "frontend/script.h"

namespace frontend {

struct Launch {
  // The host path the PC reports as the running program's; its folder is
  // the program's home. Empty: the host binary itself.
  std::string program;
  // A file the PC shows in place of the host file `presented_path` until the
  // program writes that name (the options record of this run). Empty path:
  // none.
  std::string presented_path;
  std::string presented_content;
  // Keystrokes in the BIOS buffer before the program reads any, as a DOS
  // emulator's autotype puts them.
  std::vector<Keystroke> typed_ahead;
};

// Sets up a freshly booted PC for the launch.
void start_launch(const Launch& launch);

// `script` with the launch's keystrokes first, at time 0.
Script with_typed_ahead(Script script, const Launch& launch);

}  // namespace frontend
