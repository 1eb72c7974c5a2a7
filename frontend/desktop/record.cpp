/*
 * Makes one run's options from the saved ones or from defaults, with the data folder and perhaps
 * the file type replaced. The result goes to the caller as encoded bytes, which stay untouched
 * when the path is too long.
 */
#include "frontend/desktop/record.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/options.h"
#include "state/optrec.h"

namespace frontend::desktop {

// /tmp/set becomes C:\tmp\set, two characters longer.
std::string dos_form(const std::string& host_path) {
  std::string dos = "C:" + host_path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

bool run_record(const std::string& saved, const std::string& data_folder, FileType type,
                std::string& bytes) {
  const std::string path = dos_form(data_folder);
  // Measured in DOS form, so the drive letter and colon count.
  if (path.size() > app::max_path) return false;
  constexpr size_t size = sizeof(state::toptions);
  state::toptions record{};
  std::ifstream in(saved, std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as empty and, like a short one, gets the defaults.
  if (stored.size() >= size) {
    app::decode_options(reinterpret_cast<const uint8_t*>(stored.data()), record);
  } else {
    // No saved options: the program's defaults, its own probes deciding the
    // resolution and the input device (numbers outside their tables).
    record.ftnum = state::filetype_dat;
    record.atoms = record.bonds = record.center = true;
    record.speed = 2;
    record.resol = 0xFF;
    record.idnum = 0;
  }
  if (type == FileType::mol) record.ftnum = state::filetype_mol;
  if (type == FileType::dat) record.ftnum = state::filetype_dat;
  // The number indexes extname, so another saved value keeps its stored text.
  if (record.ftnum == state::filetype_mol || record.ftnum == state::filetype_dat)
    record.filetype = state::extname[record.ftnum];
  record.molpath = path;
  record.datpath = path;
  uint8_t encoded[size];
  app::encode_options(record, encoded);
  bytes.assign(reinterpret_cast<const char*>(encoded), size);
  return true;
}

}  // namespace frontend::desktop
