// The web page's program: the PC's settings from the page's address (as
// the environment gives them natively, refused the same way), the saved
// files back in the home, the PC booted on the web host, the program run.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/menu.h"
#include "frontend/run.h"
#include "frontend/settings.h"
#include "frontend/web/page_js.h"
#include "frontend/web/query.h"
#include "frontend/web/web_host.h"
#include "frontend/web/web_input.h"
#include "pc/settings.h"

namespace {

// Where the page keeps the program and its data files.
constexpr const char* home_folder = "/kaloskop";

// Sets the variables the page's address names.
bool settings_from_query(std::string& error) {
  const std::optional<std::vector<frontend::web::QuerySetting>> settings =
      frontend::web::settings_of_query(frontend::web::query_pairs(), error);
  if (!settings) return false;
  for (const frontend::web::QuerySetting& s : *settings) setenv(s.variable, s.value.c_str(), 1);
  return true;
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "kaloskop: %s\n", message.c_str());
  frontend::web::tell_finished(2);
  return 2;
}

}  // namespace

int main() {
  std::string error;
  if (!settings_from_query(error)) return refuse(error);
  const std::optional<pc::Settings> settings = pc::read_settings(error);
  if (!settings) return refuse(error);
  const std::optional<frontend::Settings> shown = frontend::read_settings(error);
  if (!shown) return refuse(error);
  frontend::web::restore_saved_files(home_folder);

  static frontend::web::WebHost host(shown->scale);
  frontend::web::listen(host);
  // The PC runs the program from the page's home, as a DOS emulator runs
  // one from a mounted folder.
  frontend::Launch launch;
  launch.program = std::string(home_folder) + "/KALOSKOP.EXE";
  return frontend::run_on(app::kaloskop_main, *settings, host, launch);
}
