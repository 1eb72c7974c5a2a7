#include "frontend/desktop/places.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef KALOSKOP_SHARE_FROM_BIN
#define KALOSKOP_SHARE_FROM_BIN "../share/kaloskop"
#endif

namespace frontend::desktop {

namespace fs = std::filesystem;

const char* const data_files[4] = {"KALOSKOP.TAB", "KALOSKOP.PAL", "KALOSKOP.BTM", "KALOSKOP.DOC"};

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string home_folder() {
  std::string home = environment("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
      home = pw->pw_dir;
  }
  return home;
}

// An XDG base folder: the variable when it holds an absolute path (the
// standard says to ignore a relative one), else the fallback under HOME.
std::string xdg_folder(const char* variable, const char* under_home) {
  const std::string value = environment(variable);
  if (!value.empty() && value.front() == '/') return (fs::path(value) / "kaloskop").string();
  const std::string home = home_folder();
  if (home.empty()) return "";
  return (fs::path(home) / under_home / "kaloskop").string();
}

// The shared data file replaces the home's copy when the copy is missing or
// is not the same as the installed one (a newer install brings its own).
// The copy is written beside and renamed into place, with the shared file's
// time, so that the next start finds it the same.
bool update_data_file(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  const auto from_time = fs::last_write_time(from, ec);
  if (ec) {
    error = "cannot read " + from.string() + ": " + ec.message();
    return false;
  }
  const auto from_size = fs::file_size(from, ec);
  std::error_code to_ec;
  if (fs::last_write_time(to, to_ec) == from_time && !to_ec &&
      fs::file_size(to, to_ec) == from_size && !to_ec)
    return true;
  const fs::path temporary = to.string() + ".new";
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
  if (!ec)
    fs::permissions(temporary,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    ec);
  if (!ec) fs::last_write_time(temporary, from_time, ec);
  if (!ec) fs::rename(temporary, to, ec);
  if (ec) {
    fs::remove(temporary, to_ec);
    error = "cannot write " + to.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::string user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

bool find_places(Places& places, std::string& error) {
  std::error_code ec;
  const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find the program's own file: " + ec.message();
    return false;
  }
  places.binary = binary.string();
  places.cache = user_cache_folder();
  const fs::path folder = binary.parent_path();
  const fs::path share = (folder / KALOSKOP_SHARE_FROM_BIN).lexically_normal();
  // Data files beside the binary: the build tree's home (or a home laid out
  // by hand), used as it always was.
  if (fs::exists(folder / data_files[0], ec) || !fs::exists(share / data_files[0], ec)) {
    places.home = folder.string();
    return true;
  }
  places.share = share.string();
  places.home = user_data_folder();
  if (places.home.empty()) {
    error = "no home folder to keep the options in (HOME is not set)";
    return false;
  }
  fs::create_directories(places.home, ec);
  if (ec || !fs::is_directory(places.home, ec)) {
    error = "cannot make the folder " + places.home + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Installed under the user's own data folder (--prefix ~/.local), the
  // shared folder is the home itself.
  if (fs::equivalent(share, places.home, ec)) return true;
  for (const char* name : data_files)
    if (!update_data_file(share / name, fs::path(places.home) / name, error)) return false;
  return true;
}

}  // namespace frontend::desktop
