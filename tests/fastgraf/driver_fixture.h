// A PC booted per case with the graphics driver started on it, and looks
// into its video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fastgraf/driver.h"
#include "fastgraf/fastgraf.h"
#include "fastgraf/hw/ports.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "pc/testing/adapters.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"

namespace fgtest {

// Boots the PC; Start() runs the driver's start-up with a key waiting for
// the warning of an untested chipset. The exit status, when the start-up
// ends the program, is kept.
struct DriverPc {
  pc::testing::Booted pc;
  int exit_status = -1;

  explicit DriverPc(const pc::Settings& s) : pc(s) {}

  bool Start(bool queue_key = true) {
    if (queue_key) pc.host.key(' ');
    try {
      fastgraf::init_driver();
    } catch (const pc::Exit& e) {
      exit_status = e.status;
      return false;
    }
    return true;
  }
};

// Byte `address` of video memory, as the adapter holds it.
inline uint8_t Vram(uint32_t address) {
  EXPECT_LT(address, pc::vga::video_memory_size());
  return address < pc::vga::video_memory_size() ? pc::vga::video_memory()[address] : 0;
}

// Pixel (x, y) of page `page` in the current mode.
inline uint8_t PagePixel(unsigned page, int x, int y) {
  return Vram(page * fastgraf::pagebanks * 65536u + uint32_t(y) * fastgraf::bytesperline +
              uint32_t(x));
}

// Sets (or clears) the variable that forces VESA, for the length of a case.
struct VesaEnv {
  explicit VesaEnv(const char* value) {
    if (value) setenv("VESA", value, 1);
    else unsetenv("VESA");
  }
  ~VesaEnv() { unsetenv("VESA"); }
};

// Runs `body` on a freshly started driver for every adapter setting the
// driver starts on (the plain VGA ends at detection), VESA not forced.
template <class Body>
void OnEveryAdapter(Body body) {
  VesaEnv no_vesa(nullptr);
  for (pc::Adapter a : pc::testing::all_adapters) {
    if (a == pc::Adapter::vga) continue;
    SCOPED_TRACE(pc::adapter_name(a));
    DriverPc m(pc::testing::headless(a));
    ASSERT_TRUE(m.Start());
    body(a);
  }
}

}  // namespace fgtest
