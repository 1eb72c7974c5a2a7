#include <string>
#include <vector>

#include "app/menu.h"
#include "frontend/desktop/command_line.h"
#include "frontend/export/command.h"
#include "frontend/export/recorder.h"
#include "frontend/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--") break;  // the rest are files
    if (arg == "--export") return frontend::exporting::export_main(args, app::kaloskop_main);
  }
  frontend::set_recorder_maker(frontend::exporting::make_screen_recorder);
  return frontend::desktop::main(argc, argv, app::kaloskop_main);
}
