// How an export starts the program at a molecule's view: the keys that
// open it from the menu, and the options saved in the home that it keeps.
#pragma once

#include <string>
#include <vector>

#include "frontend/export/capture.h"

namespace frontend::exporting {

struct ViewLaunch {
  std::string name;      // the molecule's name, for the output's
  Script opening;        // the keys from the start to the view
  int saved_step = 2;    // the step angle the program will use
  int saved_resolution;  // 0..3 as the options record holds it, or -1: not saved
};

// The launches of the molecules in `file`. False, with `error`, when it
// cannot be shown.
bool prepare_launches(const std::string& file, std::vector<ViewLaunch>& launches,
                      std::string& error);

}  // namespace frontend::exporting
