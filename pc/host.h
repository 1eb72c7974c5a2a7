// What a front end provides to the emulated PC: a clock, a way to let time
// pass while input keeps arriving, a place to show frames, and a speaker.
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
  // For Wait::key: return once a keystroke has been delivered (or end the
  // program if none can ever come). A host that wants frames is given the
  // next retrace start as `until_us` and may return then without a key, so
  // that the PC can present a frame; it is called again until a key comes.
  virtual void wait(Wait kind, uint64_t until_us) = 0;

  // Deliver input that is due now (keys into the BIOS buffer, mouse motion
  // and buttons into the mouse device). Called at every poll.
  virtual void pump() = 0;

  // True when the host shows frames continuously (the window).
  virtual bool wants_frames() const = 0;
  // A vertical retrace began: show this frame.
  virtual void present(const Frame& frame) = 0;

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
