// The window's presenters: they put a picture into the window, placed as
// frontend/placement.h says. One draws with an SDL renderer (a GPU's); the
// other, for a window without a GPU, scales the picture by hand straight
// from its colour indices into the window's surface, in one pass.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "pc/vga/scanout.h"

namespace frontend {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `picture` from now on. `changes`, when given, are its rows'
  // changes from the picture shown before it. Returns a picture it no
  // longer holds (perhaps this one), for the PC to reuse; nothing when it
  // holds all.
  virtual std::shared_ptr<const pc::vga::Picture> show(
      std::shared_ptr<const pc::vga::Picture> picture,
      const std::vector<pc::vga::RowChange>* changes = nullptr) = 0;
  // Draws again what it shows: the window was exposed or changed size.
  virtual void redraw() = 0;
};

// The presenter for `window`: a renderer's, unless only the processor
// would carry it out (OpenGL in software, or SDL's software renderer),
// which costs more than the hand presenter for the same picture. Nothing,
// with `error` set, when the window can be drawn into neither way.
std::unique_ptr<Presenter> make_presenter(SDL_Window* window, Scale scale, std::string& error);

// The picture of a graphics mode as colour indices a pixel, as both
// presenters take it; anything else is scanned out as text.
bool is_indexed(const pc::vga::Picture& picture);

// For tests: every present takes this much longer, as on a slow desktop.
void slow_presents_for_tests(std::chrono::microseconds extra);

}  // namespace frontend
