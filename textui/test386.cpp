#include "textui/test386.h"

#include <cstdint>

#include "pc/console.h"
#include "pc/cpu.h"
#include "pc/machine.h"

namespace textui {

// The processor identification through FLAGS bits 12-15: an 8086 keeps them
// all set; an 80286 in real mode keeps 12-14 clear.
bool is386able() {
  const uint16_t saved = pc::cpu::read_flags();
  bool able = true;
  pc::cpu::write_flags(saved & 0x0FFF);
  if ((pc::cpu::read_flags() & 0xF000) == 0xF000) {
    able = false;
  } else {
    pc::cpu::write_flags(0x7000);
    if ((pc::cpu::read_flags() & 0x7000) == 0) able = false;
  }
  pc::cpu::write_flags(saved);
  return able;
}

void init_test386() {
  if (!is386able()) {
    pc::console::writeln_std("You need at least an 80386 based system to run this program");
    pc::exit_program(386 % 256);
  }
}

}  // namespace textui
