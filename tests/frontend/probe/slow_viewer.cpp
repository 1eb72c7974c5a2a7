// The program itself in a window whose every present takes 20 ms longer,
// as on a slow desktop: the window test checks that it still turns, takes
// keys and leaves the view.
#include <chrono>

#include "app/menu.h"
#include "frontend/run.h"
#include "frontend/window.h"

int main() {
  frontend::WindowHost::slow_presents_for_tests(std::chrono::milliseconds(20));
  return frontend::run(app::kaloskop_main);
}
