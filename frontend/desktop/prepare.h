// A start of the program from the Linux side: the places, the files given
// converted, and the launch that hands the PC the program's home, this
// run's data path and the first molecule's view. The window and the
// headless exporter run the same launch.
#pragma once

#include <string>
#include <vector>

#include "frontend/desktop/opened.h"
#include "frontend/desktop/places.h"
#include "frontend/launch.h"

namespace frontend::desktop {

struct Prepared {
  Places places;
  Opened opened;
  Launch launch;
  std::vector<std::string> messages;  // the converter's lines, as printed
};

// Prepares a start with `paths` (FILEs and FOLDERs; none: the menu on the
// default data paths). Each converter message goes to `message` as it comes
// and into `prepared.messages`. Returns 0 when the program may start, or 1
// when the home cannot be made (`error` says why, one line) or no FILE
// given could be read (the messages said why; `error` stays empty).
int prepare_launch(const std::vector<std::string>& paths, Prepared& prepared,
                   const MessageSink& message, std::string& error,
                   const ConvertChoices& choices = {});

// The keys that select `file` in the menu's list of `folder` (its names of
// the same extension, sorted as the menu sorts them) and show it.
std::vector<Keystroke> keys_to_show(const std::string& folder, const std::string& file);

}  // namespace frontend::desktop
