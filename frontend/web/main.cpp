// The web page's program: the PC's settings from the page's address (as
// the environment gives them natively, refused the same way), the saved
// files back in the home, the PC booted on the web host, the program run.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/menu.h"
#include "frontend/run.h"
#include "frontend/settings.h"
#include "frontend/web/page_js.h"
#include "frontend/web/web_host.h"
#include "frontend/web/web_input.h"
#include "pc/settings.h"

namespace {

// Where the page keeps the program and its data files.
constexpr const char* home_folder = "/kaloskop";

// The address's names for the PC's settings.
struct QueryName {
  const char* name;
  const char* variable;
};
constexpr QueryName query_names[] = {
    {"adapter", "KALOSKOP_ADAPTER"}, {"videomem", "KALOSKOP_VIDEOMEM"}, {"vbe", "KALOSKOP_VBE"},
    {"mouse", "KALOSKOP_MOUSE"},     {"cpu", "KALOSKOP_CPU"},           {"scale", "KALOSKOP_SCALE"},
};

// Sets the variables the query names. A name the page does not take is
// refused rather than passed over, so that a misspelt setting is noticed.
bool settings_from_query(std::string& error) {
  const std::string pairs = frontend::web::query_pairs();
  size_t from = 0;
  while (from < pairs.size()) {
    size_t to = pairs.find('\n', from);
    if (to == std::string::npos) to = pairs.size();
    const std::string_view pair(pairs.data() + from, to - from);
    from = to + 1;
    const size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    const char* variable = nullptr;
    for (const QueryName& q : query_names)
      if (name == q.name) variable = q.variable;
    if (variable == nullptr) {
      error = "the page takes the settings adapter, videomem, vbe, mouse, cpu and scale, not \"" +
              std::string(name) + "\"";
      return false;
    }
    setenv(variable, value.c_str(), 1);
  }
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
