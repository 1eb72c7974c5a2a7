// How an export starts the program at a molecule's view: the Linux side's
// own start (the file converted, the program's home, this run's options
// record, the keys that show the molecule), one for each molecule of the
// file, the record holding the step angle and the resolution asked for.
#pragma once

#include <string>
#include <vector>

#include "frontend/desktop/opened.h"
#include "frontend/launch.h"

namespace frontend::exporting {

struct ViewLaunch {
  std::string name;  // the molecule's file name without extension (CAFFEINE)
  Launch launch;
  int step = 2;  // the step angle the view turns by
};

struct ViewChoices {
  int step = 0;         // degrees; 0: the saved step angle
  int resolution = -1;  // the options record's number; -1: the saved one
  desktop::ConvertChoices convert;
};

// The launches of the molecules in `file`: its first molecule, then the
// others in name order. False, with
// `error`, when none can be shown (the converter's own messages, warnings
// included, go to `message`).
bool prepare_launches(const std::string& file, const ViewChoices& choices,
                      std::vector<ViewLaunch>& launches, const desktop::MessageSink& message,
                      std::string& error);

}  // namespace frontend::exporting
