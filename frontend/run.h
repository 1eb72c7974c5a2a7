// The process entry's work: read the PC's settings, pick the front end,
// power on the PC and run the program on it.
#pragma once

#include "frontend/launch.h"
#include "pc/host.h"
#include "pc/settings.h"

namespace frontend {

// Runs `program` on a freshly booted PC and returns the exit status: the
// program's own, the one pc::exit_program ended it with, or 2 when the
// settings, the script or the display do not allow a start.
int run(int (*program)(), const Launch& launch = {});

// The same on a host of the caller's (the settings already read): boots,
// starts the launch, runs the program, powers off. The host plays the
// launch's keys typed ahead: give it with_typed_ahead(script, launch).
int run_on(int (*program)(), const pc::Settings& settings, pc::Host& host, const Launch& launch);

}  // namespace frontend
