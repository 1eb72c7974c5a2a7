// The emulated PC as a whole: power-on with its settings and a host, the
// program's end, and the clock that every device shares.
#pragma once

#include <cstdint>

#include "pc/host.h"
#include "pc/settings.h"

namespace pc {

// Thrown to end the program with an exit status (window closed, run-time
// halt, the program's own exit). The entry point catches it.
struct Exit {
  int status;
};

// Power on a fresh PC: every device starts in its reset state. Tests boot
// one per case; the program's entry boots once. `host` must outlive the PC.
void boot(const Settings& settings, Host& host);
// Power off: frees the devices. Safe to call when not booted.
void power_off();

// True between boot() and power_off().
bool booted();

const Settings& settings();
Host& host();

// End the program: the host is told (exit shot, window closed), then Exit
// is thrown. Never returns.
[[noreturn]] void exit_program(int status);

// The shared clock, in microseconds and in milliseconds since power-on.
uint64_t now_us();
uint32_t now_ms();

// Let time pass for the given reason; the host is told of every retrace
// start passed meanwhile.
void pass_time(Wait kind, uint64_t until_us);
// A poll that found nothing new: 1 ms passes (and input is pumped).
void idle_poll();

}  // namespace pc
