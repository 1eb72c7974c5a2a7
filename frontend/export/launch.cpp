/*
 * Turns one input file into a list of program starts, one for each molecule file of the chosen
 * kind in the prepared folder. The preparation runs once; the chosen step angle and resolution are
 * then written into its options record, and each start is a copy of that result with its own name
 * and keys. The record must therefore be changed before the copying loop.
 */
#include "frontend/export/launch.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>

#include "frontend/desktop/prepare.h"
#include "state/optrec.h"

namespace frontend::exporting {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
  // The cast matters: toupper is undefined for a negative char, and names may hold bytes above
  // 127.
  for (char& c : text) c = char(std::toupper((unsigned char)c));
  return text;
}

}  // namespace

bool prepare_launches(const std::string& file, const ViewChoices& choices,
                      std::vector<ViewLaunch>& launches, const desktop::MessageSink& message,
                      std::string& error) {
  desktop::Prepared prepared;
  if (desktop::prepare_launch({file}, prepared, message, error, choices.convert) != 0) {
    if (error.empty()) error = "it gave no molecule";
    return false;
  }
  const desktop::Opened& opened = prepared.opened;
  std::string& record = prepared.launch.presented_content;
  // The size must match exactly, since single bytes are written below at offsets of toptions.
  if ((opened.first_mol.empty() && opened.first_dat.empty()) ||
      record.size() != sizeof(state::toptions)) {
    error = "it gave no molecule";
    return false;
  }
  // The record lists the format the first molecule was given in; the
  // folder holds this file's molecules alone.
  const std::string ext = opened.first_mol.empty() ? ".DAT" : ".MOL";
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(opened.folder, ec))
    if (e.is_regular_file(ec) && upper(e.path().extension().string()) == ext)
      names.push_back(e.path().filename().string());
  // The file's first molecule first, the others in name order.
  const std::string& first = opened.first_mol.empty() ? opened.first_dat : opened.first_mol;
  // With C.MOL as first, the names A.MOL, C.MOL, B.MOL come out as C, A, B.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return (a == first) != (b == first) ? a == first : a < b;
  });
  if (choices.step > 0) record[offsetof(state::toptions, speed)] = char(uint8_t(choices.step));
  if (choices.resolution >= 0)
    record[offsetof(state::toptions, resol)] = char(uint8_t(choices.resolution));
  for (const std::string& name : names) {
    ViewLaunch view;
    view.name = fs::path(name).stem().string();
    view.launch = prepared.launch;
    view.launch.typed_ahead = desktop::keys_to_show(opened.folder, name);
    // Read back from the record, so that the saved angle is reported when none was chosen.
    view.step = uint8_t(record[offsetof(state::toptions, speed)]);
    launches.push_back(std::move(view));
  }
  return true;
}

}  // namespace frontend::exporting
