#include <string>
#include <vector>

#include "app/menu.h"
#include "frontend/export/command.h"
#include "frontend/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args)
    if (arg == "--export") return frontend::exporting::export_main(args, app::kaloskop_main);
  return frontend::run(app::kaloskop_main);
}
