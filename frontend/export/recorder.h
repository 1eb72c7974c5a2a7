// The window's recording as an MP4 film: kaloskop-NNNN.mp4 in the shots
// folder, at the PC's own resolution and frame times (1/70 s), encoded on
// a thread of its own.
#pragma once

#include <memory>

#include "frontend/recording.h"

namespace frontend::exporting {

std::unique_ptr<ScreenRecorder> make_screen_recorder();

}  // namespace frontend::exporting
