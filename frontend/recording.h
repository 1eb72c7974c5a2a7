// The window's recording of what it shows (Ctrl+F6). The window drives it
// on its display thread; whoever links an encoder provides it, so the
// window itself needs none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/vga/scanout.h"

namespace frontend {

class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;  // waits for the film to be written
  // Starts a film in `folder`. True with `said` naming its file; false with
  // `said` saying why not.
  virtual bool start(const std::string& folder, std::string& said) = 0;
  // A picture the window shows, from PC frame `frame` (70 a second) on.
  // Never waits: a picture that finds no room is counted as missing.
  virtual void picture(const std::shared_ptr<const pc::vga::Picture>& picture, uint64_t frame) = 0;
  // Ends the film now (the last picture lasts until now). The film is
  // finished beside the caller; the result goes to standard error.
  virtual void stop() = 0;
  // Whether the film is written (or has failed) since stop.
  virtual bool done() = 0;
  // The film's file name, for the title.
  virtual std::string name() = 0;
};

using RecorderMaker = std::function<std::unique_ptr<ScreenRecorder>()>;
// Set before the window opens (the program's entry); without one Ctrl+F6
// says that this build records nothing.
void set_recorder_maker(RecorderMaker maker);
const RecorderMaker& recorder_maker();

}  // namespace frontend
