// A test host that answers every wait for a key, for code that shows a
// message and waits for the user: when the PC waits for a key (or polls for
// one) with nothing queued, the host notes what the status line showed and
// presses 'x'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/testing/test_host.h"

namespace pc::testing {

// What the screen showed while the program waited for a key.
struct StatusLine {
  std::string text;       // rows 24 and 25, trailing blanks removed
  uint8_t attribute = 0;  // of row 24, column 1
};

class AnsweringHost : public TestHost {
 public:
  std::vector<StatusLine> shown;  // one per answer, oldest first

  void wait(pc::Wait kind, uint64_t until_us) override {
    if ((kind == pc::Wait::key || kind == pc::Wait::poll) && queued() == 0) {
      std::string text = screen_row(24) + screen_row(25);
      text.erase(text.find_last_not_of(' ') + 1);
      shown.push_back({text, attribute_row(24)[0]});
      key('x');
    }
    TestHost::wait(kind, until_us);
  }
};

}  // namespace pc::testing
