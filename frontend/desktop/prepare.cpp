/*
 * Builds the launch in steps that feed each other: the home gives the path of the saved options,
 * the converted files give the data folder and type, and the options record made from these
 * decides which name the typed-ahead keys select. The saved options are only read; the changed
 * record travels in the launch, under the saved file's path.
 */
#include "frontend/desktop/prepare.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend/desktop/record.h"
#include "state/optrec.h"

namespace frontend::desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* options_file = "kaloskop.cfg";

// Needs at least a whole record in the bytes, as run_record makes them; a type other than mol
// counts as dat.
uint8_t record_type(const std::string& bytes) {
  state::toptions record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record.ftnum == state::filetype_mol ? state::filetype_mol : state::filetype_dat;
}

}  // namespace

std::vector<Keystroke> keys_to_show(const std::string& folder, const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ext)
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const auto at = std::find(names.begin(), names.end(), file);
  // One down for each name sorted ahead, then enter: B.MOL after A.MOL takes one down.
  std::vector<Keystroke> keys(size_t(at - names.begin()), Keystroke{0, scan::down});
  keys.push_back(Keystroke{pc::keys::enter, scan::enter});
  return keys;
}

int prepare_launch(const std::vector<std::string>& paths, Prepared& prepared,
                   const MessageSink& message, std::string& error, const ConvertChoices& choices) {
  prepared = Prepared{};
  Places& places = prepared.places;
  if (!find_places(places, error)) return 1;
  // find_places fills in the share only for an installed program.
  const bool installed = !places.share.empty();
  if (installed) prepared.launch.program = (fs::path(places.home) / "kaloskop").string();
  const std::string saved = (fs::path(places.home) / options_file).string();

  std::string data_folder;
  FileType type = FileType::as_saved;
  if (!paths.empty()) {
    const MessageSink keep = [&](const std::string& line) {
      prepared.messages.push_back(line);
      message(line);
    };
    Opened& opened = prepared.opened;
    if (!open_files_apart(paths, places.cache, opened, keep, error, choices)) return 1;
    // The converter has said why for each file.
    if (opened.files_given > 0 && opened.files_opened == 0) return 1;
    // A FOLDER without readable files also gets here, with no files given, and the start goes on.
    data_folder = opened.folder;
    // A first molecule in just one format forces that type; with both or neither the saved type
    // stands.
    if (opened.first_mol.empty() != opened.first_dat.empty())
      type = opened.first_mol.empty() ? FileType::dat : FileType::mol;
  } else if (installed) {
    // Without saved options the data paths show the samples.
    std::error_code ec;
    if (!fs::exists(saved, ec)) data_folder = places.share;
  }
  // With no folder to show, the launch presents no options of its own.
  if (data_folder.empty()) return 0;

  std::string record;
  if (!run_record(saved, data_folder, type, record)) {
    error = "the path of " + data_folder + " is too long for the program";
    return 1;
  }
  prepared.launch.presented_path = saved;
  prepared.launch.presented_content = record;
  const Opened& opened = prepared.opened;
  if (!opened.first_mol.empty() || !opened.first_dat.empty()) {
    // A forced type is already in the record, so the name picked is the one that exists.
    const std::string& first =
        record_type(record) == state::filetype_mol ? opened.first_mol : opened.first_dat;
    prepared.launch.typed_ahead = keys_to_show(opened.folder, first);
  }
  return 0;
}

}  // namespace frontend::desktop
