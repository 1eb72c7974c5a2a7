// What a front end provides to the emulated PC: a clock, a way to let time
// pass while input keeps arriving, a word at each retrace, and a speaker.
// The PC decides *when* time passes (see Wait); the host decides *how*:
// the window sleeps in real time, the headless host jumps a virtual clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace pc {

// One scanned-out screen: 8-bit RGB triples, row by row.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

enum class Wait : uint8_t {
  delay,    // a fixed pause of the program (console delay)
  retrace,  // the status port was read; time moves to the next change of its retrace bit
  poll,     // a poll of keyboard or mouse found nothing new (1 ms)
  key,      // the program blocks until a keystroke is in the buffer
};

class Host {
 public:
  virtual ~Host() = default;

  // Microseconds since power-on.
  virtual uint64_t now_us() = 0;

  // Let time pass up to `until_us` (absolute), delivering input meanwhile.
  // The PC asks in steps that end at the next retrace start at the latest.
  // For Wait::key: return once a keystroke has been delivered, or at
  // `until_us` without one (the PC calls again until a key comes). A host
  // whose clock jumps may go straight to its next input instead, or end the
  // program if none can ever come.
  virtual void wait(Wait kind, uint64_t until_us) = 0;

  // Deliver input that is due now (keys into the BIOS buffer, mouse motion
  // and buttons into the mouse device). Called at every poll.
  virtual void pump() = 0;

  // The display has a new picture in frame `frame` (70 a second since
  // power-on): a vertical retrace began, or in a graphics mode the program
  // turned the display to another page (which it does once the page is
  // drawn). Every host is told at each retrace start its time passes (a
  // clock that jumps over several is told once) and at each page turn. A
  // host that shows the screen takes its picture here (pc::vga::take_picture:
  // a copy of what the display shows, cheap); turning that into pixels and
  // putting them on screen is the host's own business, outside the PC's time.
  virtual void new_frame(uint64_t frame) = 0;

  // Character 7 was written to the console, or a keystroke was dropped.
  virtual void beep() = 0;

  // The program ends with `status` (called once, before the process exits).
  virtual void finish(int status) = 0;

  // Text the program writes to DOS standard output (the terminal).
  virtual void std_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace pc
