// Power-on of the machine's devices, called by boot() and power_off() only.
#pragma once

#include "pc/settings.h"

namespace pc::cpu {
void power_on(Cpu model);
}
namespace pc::keyboard {
void power_on();
}
namespace pc::console {
void power_on();
}
namespace pc::mouse {
void power_on(bool driver_installed);
}
namespace pc::dos {
void power_on();   // current drive C:, current directory the host's
void power_off();  // closes every file still open
}  // namespace pc::dos
