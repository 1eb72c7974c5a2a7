// A booted PC for the application's tests: the driver detected, the mouse
// module fresh, the program's globals at their start values, and a private
// home directory that is also the current one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/filelist.h"
#include "app/menu.h"
#include "app/options.h"
#include "app/optkeys.h"
#include "app/screens.h"
#include "fastgraf/fastgraf.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "tests/support/keys.h"
#include "textui/eingabe.h"
#include "textui/mouse.h"

namespace app_test {

// Key, the keys by name, text() and the joining of key sequences.
using namespace testsupport::keys;

inline pc::Settings settings_with(bool mouse, uint16_t videomem_kb = 1024,
                                  pc::Adapter adapter = pc::Adapter::et4000) {
  pc::Settings s = pc::testing::headless(adapter, videomem_kb);
  s.mouse = mouse;
  return s;
}

// Runs `body`, which is expected to end the program; returns its status.
template <typename F>
int exit_status_of(F&& body) {
  try {
    body();
  } catch (const pc::Exit& e) {
    return e.status;
  }
  return -1;
}

class AppTest : public ::testing::Test {
 protected:
  explicit AppTest(const pc::Settings& settings = settings_with(true)) : pc(settings) {
    fastgraf::init_driver();
    textui::reset_mouse_module();
    textui::init_eingabe();
    state::option = state::toptions{};
    state::grafmode = 0;
    state::taste = 0;
    state::news = false;
    state::fname.clear();
    state::mypath = home.dos();
    pc::dos::chdir(state::mypath);
    pc.host.out.clear();
  }

  // Keystrokes one millisecond apart, from now on.
  void queue(const std::vector<Key>& keys) { testsupport::keys::queue(pc.host, keys); }

  pc::testing::Booted pc;
  pc::testing::TempDir home;
};

// The foreground and background colours of a cell.
inline uint8_t fg(int x, int y) { return pc::console::cell(x, y).attribute & 0x0F; }
inline uint8_t bg(int x, int y) { return (pc::console::cell(x, y).attribute >> 4) & 0x07; }

}  // namespace app_test
