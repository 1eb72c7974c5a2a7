// The options record: a fuzzed kaloskop.cfg loaded at start-up in a home
// directory with a few folders, the settings then used as the menu uses
// them, saved and loaded again.
//
// What must hold: a file shorter than the record ends the program with
// error 100; otherwise every number indexes its table, the names follow the
// numbers, the current directory is kept, both data paths fit the record
// in full and can be entered from wherever the menu stands (each file list
// scans its own directory, with no red line), the record survives encoding, and a saved record
// loads back unchanged, silently, with no temporary file left behind. An empty input means no
// kaloskop.cfg at all.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/filelist.h"
#include "app/options.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_pc.h"
#include "pc/devices.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/names.h"
#include "state/globals.h"
#include "state/optrec.h"

namespace {

constexpr size_t record_size = sizeof(state::toptions);

bool exists(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0;
}

std::string read_host(const std::string& host_path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(host_path.c_str(), "rb")) {
    char buffer[1024];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
  }
  return bytes;
}

std::string encoded(const state::toptions& record) {
  uint8_t bytes[record_size];
  app::encode_options(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), record_size);
}

void check_settings() {
  const state::toptions& o = state::option;
  FUZZ_CHECK(o.ftnum == state::filetype_mol || o.ftnum == state::filetype_dat);
  FUZZ_CHECK(o.filetype == state::extname[o.ftnum]);
  FUZZ_CHECK(o.idnum >= state::device_keyboard && o.idnum <= state::device_wait);
  FUZZ_CHECK(o.inputdevice == state::devname[o.idnum]);
  FUZZ_CHECK(o.resol <= 3 && state::grafmode == o.resol);
  uint8_t raw[record_size];
  std::memcpy(raw, &o, record_size);
  for (size_t at : {offsetof(state::toptions, bonds), offsetof(state::toptions, atoms),
                    offsetof(state::toptions, center)})
    FUZZ_CHECK(raw[at] <= 1);
  // Both paths, kept as stored, can be entered and fit the record in full.
  for (const molecule::ShortString<255>* path : {&o.molpath, &o.datpath}) {
    const std::string full = app::full_dir(path->view());
    FUZZ_CHECK(!full.empty() && full.size() <= app::max_path);
  }
}

// Each list scans its own directory, whichever directory is current: the
// home directory, the root, or the other type's data directory.
void check_lists(const std::string& home) {
  state::toptions& o = state::option;
  const int beeps = fuzzpc::host->beeps;
  const uint8_t ftnum = o.ftnum;
  for (const char* from : {"", "C:\\", "other"}) {
    for (uint8_t type : {state::filetype_mol, state::filetype_dat}) {
      FUZZ_CHECK(pc::dos::chdir(home) == 0);
      if (std::strcmp(from, "other") == 0)
        FUZZ_CHECK(
            pc::dos::chdir(type == state::filetype_mol ? o.datpath.view() : o.molpath.view()) == 0);
      else if (*from != '\0') FUZZ_CHECK(pc::dos::chdir(from) == 0);
      o.ftnum = type;
      state::set_option_names();
      app::tfilelist list;
      app::read_dir(list, o.filetype.str());
      FUZZ_CHECK(list.count >= 1 && list.count <= app::maxfiles);
      for (int i = 1; i <= list.count; ++i)
        FUZZ_CHECK(list.files[i] == app::no_files || pc::dos::valid_83(list.files[i]));
    }
  }
  // No list found its directory gone.
  FUZZ_CHECK(fuzzpc::host->beeps == beeps);
  o.ftnum = ftnum;
  state::set_option_names();
  FUZZ_CHECK(pc::dos::chdir(home) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzpc::boot_once();
  fastgraf::init_driver();
  pc::testing::TempDir& home = *fuzzpc::folder;
  home.mkdir("MOLS");
  home.mkdir("long folder name");
  home.mkdir("DATA");
  home.mkdir("DATA/SUB");
  home.write("MOLS/A.MOL", "x");
  home.write("DATA/B.DAT", "x");
  home.write("long folder name/long molecule name.mol", "x");
  state::mypath = home.dos();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pc::testing::TempDir& home = *fuzzpc::folder;
  const std::string cfg = home.path + "/kaloskop.cfg";
  const std::string temporary = home.path + "/KALOSKOP.NEW";
  std::remove(cfg.c_str());
  if (size > 0) fuzzpc::put_file("kaloskop.cfg", data, size);
  fuzzpc::host->out.clear();
  FUZZ_CHECK(pc::dos::chdir(state::mypath) == 0);
  const std::string current = pc::dos::getdir();

  try {
    app::load_options();
  } catch (const pc::Exit& e) {
    FUZZ_CHECK(size > 0 && size < record_size && e.status == pc::dos::disk_read_error);
    // The program would end here; the file it left open is closed for the
    // next input.
    pc::dos::power_off();
    FUZZ_CHECK(pc::dos::chdir(state::mypath) == 0);
    return 0;
  }
  FUZZ_CHECK(size == 0 || size >= record_size);
  FUZZ_CHECK(pc::dos::getdir() == current);
  check_settings();
  check_lists(state::mypath);

  // Encoding keeps every field.
  const std::string bytes = encoded(state::option);
  state::toptions decoded;
  const app::tloaded_fields valid =
      app::decode_options(reinterpret_cast<const uint8_t*>(bytes.data()), decoded);
  FUZZ_CHECK(valid.ftnum_ok && valid.idnum_ok && valid.resol_ok);
  FUZZ_CHECK(encoded(decoded) == bytes);

  // Saved and loaded again: the same record, no status line.
  app::save_options();
  FUZZ_CHECK(read_host(cfg) == bytes);
  FUZZ_CHECK(!exists(temporary));
  const int beeps = fuzzpc::host->beeps;
  state::option = state::toptions{};
  app::load_options();
  FUZZ_CHECK(fuzzpc::host->beeps == beeps);
  FUZZ_CHECK(encoded(state::option) == bytes);
  FUZZ_CHECK(pc::dos::getdir() == current);
  return 0;
}
