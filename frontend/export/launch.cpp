#include "frontend/export/launch.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace frontend::exporting {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper((unsigned char)c));
  return text;
}

std::string home_folder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  buffer[n] = '\0';
  return fs::path(buffer).parent_path().string();
}

// The options record's fields the export depends on (kaloskop.cfg: 534
// bytes; the file type at 6, the resolution at 20, the step angle at 533).
struct Saved {
  int filetype = 2, resolution = -1, step = 2;
};

Saved saved_options(const std::string& home) {
  Saved saved;
  std::ifstream in(home + "/kaloskop.cfg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != 534) return saved;
  const uint8_t type = uint8_t(bytes[6]), resolution = uint8_t(bytes[20]);
  if (type == 1 || type == 2) saved.filetype = type;
  if (resolution <= 3) saved.resolution = resolution;
  saved.step = uint8_t(bytes[533]);
  return saved;
}

}  // namespace

bool prepare_launches(const std::string& file, std::vector<ViewLaunch>& launches,
                      std::string& error) {
  const std::string home = home_folder();
  const std::string leaf = upper(fs::path(file).filename().string());
  const std::string ext = upper(fs::path(file).extension().string());
  if (ext != ".MOL" && ext != ".DAT") {
    error = "only *.mol and *.dat files of the home folder can be shown";
    return false;
  }
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(home, ec)) {
    const std::string name = upper(entry.path().filename().string());
    if (upper(entry.path().extension().string()) == ext) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const auto at = std::find(names.begin(), names.end(), leaf);
  if (at == names.end() ||
      !fs::equivalent(fs::path(home) / fs::path(file).filename(), fs::absolute(file, ec), ec)) {
    error = "not in the program's home folder " + home;
    return false;
  }
  const Saved saved = saved_options(home);
  ViewLaunch launch;
  launch.name = fs::path(leaf).stem().string();
  launch.saved_step = saved.step;
  launch.saved_resolution = saved.resolution;
  const int wanted_type = ext == ".MOL" ? 1 : 2;
  std::vector<Keystroke> keys;
  if (wanted_type != saved.filetype) keys.push_back(char_key('f'));
  keys.push_back({0, scan::home});
  for (auto i = names.begin(); i != at; ++i) keys.push_back({0, scan::down});
  keys.push_back({pc::keys::enter, scan::enter});
  for (const Keystroke& key : keys) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::key;
    event.key = key;
    launch.opening.events.push_back(event);
  }
  launches.push_back(std::move(launch));
  return true;
}

}  // namespace frontend::exporting
