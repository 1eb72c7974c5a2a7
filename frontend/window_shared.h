// What the window's two threads share: the input the display thread reads
// from the desktop for the PC, and the pictures the PC hands the display.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/keys.h"
#include "frontend/settings.h"
#include "pc/mouse.h"
#include "pc/vga/scanout.h"

namespace frontend {

// One piece of input from the display thread for the PC.
struct Input {
  enum class Kind : uint8_t { key, move, button, wheel, shot } kind = Kind::key;
  Keystroke key;                               // key
  int dx = 0, dy = 0;                          // move: mickeys, right and down
  pc::mouse::Button button = pc::mouse::left;  // button
  bool down = false;                           // button: pressed, not released
  int notches = 0;                             // wheel: up > 0

  static Input keystroke(Keystroke k) {
    Input in;
    in.key = k;
    return in;
  }
  static Input motion(int dx, int dy) {
    Input in = of(Kind::move);
    in.dx = dx;
    in.dy = dy;
    return in;
  }
  static Input press(pc::mouse::Button b, bool down) {
    Input in = of(Kind::button);
    in.button = b;
    in.down = down;
    return in;
  }
  static Input wheel_turn(int notches) {
    Input in = of(Kind::wheel);
    in.notches = notches;
    return in;
  }
  static Input screenshot() { return of(Kind::shot); }

 private:
  static Input of(Kind kind) {
    Input in;
    in.kind = kind;
    return in;
  }
};

// Told of each picture the window showed, on the display thread, with the
// PC frame (70 a second since power-on) the picture was taken at.
using PictureObserver =
    std::function<void(const std::shared_ptr<const pc::vga::Picture>& picture, uint64_t frame)>;

struct WindowShared {
  std::mutex m;
  std::condition_variable pc_wake;  // input came, or the window was closed
  std::vector<Input> input;
  bool quit = false;  // the window was closed: the program ends
  // The newest picture and its frame; pictures are never changed once
  // handed over.
  std::shared_ptr<const pc::vga::Picture> slot;
  uint64_t slot_frame = 0;
  bool fresh = false;
  // Pictures are numbered as handed over; the slot's rows' changes from the
  // one handed over before it, when known.
  uint64_t slot_number = 0;
  bool slot_changes_known = false;
  std::vector<pc::vga::RowChange> slot_changes;
  // A picture the display let go of, for the PC to take the next one into
  // when nobody holds it any more. The display gives up pictures only under
  // the lock, so that a count of one seen under it means the PC's alone.
  std::shared_ptr<const pc::vga::Picture> spare;
  bool beep = false;
  std::string notice;               // to show in the title for a moment (empty: none new)
  bool finished = false;            // the program ended: hide the window
  int finished_status = 0;          // with this status
  bool stop = false;                // the display thread ends
  std::condition_variable stopped;  // told when stop is set

  // Opening, told back by the display thread.
  std::condition_variable opened;
  bool started = false, ok = false;
  std::string error;
  // How the display thread is woken: an event counter it waits on beside the
  // X connection, so that no other thread ever talks to the X server; or,
  // on another video driver, an SDL event of a type that only wakes.
  int wake_fd = -1;
  uint32_t wake_event = 0;
  Scale scale = Scale::sharp;
  bool stats = false;        // report the pace once a second (KALOSKOP_STATS)
  PictureObserver observer;  // set before the display thread starts
  std::string shots_folder;  // where Ctrl+F6 puts its films
  // The pace: frames the program drew (pages turned), pictures shown.
  std::atomic<uint32_t> frames_drawn{0}, pictures_shown{0};
  std::thread thread;

  void push(const Input& in) {
    {
      std::lock_guard<std::mutex> lock(m);
      input.push_back(in);
    }
    pc_wake.notify_one();
  }
  // The window was closed: the program ends at its next look for input.
  void close() {
    {
      std::lock_guard<std::mutex> lock(m);
      quit = true;
    }
    pc_wake.notify_one();
  }
  void wake_display();  // takes the lock
  // Shows `text` in the window's title for a moment.
  void tell(std::string text) {
    {
      std::lock_guard<std::mutex> lock(m);
      notice = std::move(text);
    }
    wake_display();
  }
  // Gives a picture back for the PC to reuse.
  void let_go(std::shared_ptr<const pc::vga::Picture> picture) {
    if (picture == nullptr) return;
    std::lock_guard<std::mutex> lock(m);
    spare = std::move(picture);
  }
};

// The display thread's body: opens the window, tells `opened`, runs until
// `stop`.
void display_thread(WindowShared& s);

}  // namespace frontend
