// The option keys of the main menu and the editor of the data paths.
#pragma once

#include "app/filelist.h"

namespace app {

// Acts on the option key in state::taste: paths, file type, input device,
// resolution, drawn parts, centring, speed, saving, the manual.
void option_keys(tfilelist& list);

}  // namespace app
