// The program on a freshly booted PC, apart from run(), which picks the
// desktop's hosts: every host, the web page's too, runs it the same way.
#include <cstdio>
#include <exception>

#include "frontend/run.h"
#include "pc/machine.h"

namespace frontend {

int run_on(int (*program)(), const pc::Settings& machine, pc::Host& host, const Launch& launch) {
  pc::boot(machine, host);
  start_launch(launch);
  int status = 0;
  try {
    status = program();
    host.finish(status);
  } catch (const pc::Exit& exit) {
    status = exit.status;
  } catch (const std::exception& fault) {
    // A fault of ours, not the user's: say so loudly, but end in order.
    std::fprintf(stderr, "kaloskop: internal error: %s\n", fault.what());
    status = 70;
    try {
      host.finish(status);
    } catch (const pc::Exit&) {
    }
  }
  pc::power_off();
  return status;
}

}  // namespace frontend
