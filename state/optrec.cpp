#include "state/optrec.h"

namespace state {

toptions option;
uint8_t grafmode = 0;

const char* const extname[3] = {"", "*.mol", "*.dat"};
const char* const devname[4] = {"", "kbd only", "mouse", "wait..."};
const char* const grafres[4] = {"320x200", "640x400", "640x480", "800x600"};

void set_option_names() {
  // A record from elsewhere may hold numbers outside the tables; those show
  // nothing rather than index past them.
  option.filetype =
      (option.ftnum >= filetype_mol && option.ftnum <= filetype_dat) ? extname[option.ftnum] : "";
  option.inputdevice =
      (option.idnum >= device_keyboard && option.idnum <= device_wait) ? devname[option.idnum] : "";
}

}  // namespace state
