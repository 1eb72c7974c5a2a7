/*
 * Takes the process from its settings to the program's exit status. Settings, script and shots
 * folder are checked first, and the first failure ends the start with a message and status 2. The
 * script, with the launch's keys in front, then moves into either a headless host or a window, and
 * the program runs on that host.
 */
#include "frontend/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "frontend/headless.h"
#include "frontend/script.h"
#include "frontend/settings.h"
#include "frontend/window.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace frontend {

namespace {

constexpr int start_failure = 2;

int refuse(const std::string& message) {
  std::fprintf(stderr, "kaloskop: %s\n", message.c_str());
  return start_failure;
}

// The shots folder as an absolute path, fixed at start (the program changes
// its own current directory later). A folder that is set but missing is made.
bool shots_folder(const Settings& settings, std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code forms report a failure here instead of throwing, so it can become a refusal
  // message.
  fs::path path = settings.shots.empty() ? fs::current_path(ec) : fs::path(settings.shots);
  if (ec) {
    error = "cannot find the current folder: " + ec.message();
    return false;
  }
  if (!settings.shots.empty()) {
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
      error = "KALOSKOP_SHOTS: cannot use the folder " + settings.shots;
      return false;
    }
  }
  folder = fs::absolute(path, ec).lexically_normal().string();
  // Normalising keeps a trailing slash, as in "/tmp/shots/"; it is dropped because names are
  // appended with their own. The size test leaves the root "/" whole.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return true;
}

}  // namespace

int run(int (*program)(), const Launch& launch) {
  std::string error;
  const std::optional<pc::Settings> machine = pc::read_settings(error);
  if (!machine) return refuse(error);
  const std::optional<Settings> settings = read_settings(error);
  if (!settings) return refuse(error);

  Script script;
  if (!settings->script.empty() && !load_script(settings->script, script, error))
    return refuse(error);
  // Done even without a script: the typed-ahead keys then make up all its events.
  script = with_typed_ahead(std::move(script), launch);
  std::string folder;
  if (!shots_folder(*settings, folder, error)) return refuse(error);

  std::unique_ptr<pc::Host> host;
  HeadlessHost* headless = nullptr;
  if (settings->display == Display::headless) {
    // The plain pointer is taken before ownership moves to `host`, because final_status is called
    // on the headless type. It stays valid since `host` lives to the end of this function.
    auto own = std::make_unique<HeadlessHost>(std::move(script), folder, !settings->shots.empty());
    headless = own.get();
    host = std::move(own);
  } else {
    host = WindowHost::open(std::move(script), folder, *settings, error);
    if (!host) {
      return refuse("no display to open a window on (" + error +
                    "); set KALOSKOP_DISPLAY=headless to run without one");
    }
  }

  const int status = run_on(program, *machine, *host, launch);
  // The headless host has the last word on the exit status; with a window, the status passes
  // through unchanged.
  return headless != nullptr ? headless->final_status(status) : status;
}

}  // namespace frontend
