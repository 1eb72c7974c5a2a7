// The options: loading, defaulting and saving kaloskop.cfg, the probe for a
// resolution with two pages, the mouse set-up and the options window.
#include "app/options.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "app/screens.h"
#include "fastgraf/fastgraf.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/errors.h"
#include "pc/dos/files.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "textui/mouse.h"

namespace app {

// The menu, the options and the list share the state one layer below.
using namespace state;

namespace con = pc::console;
namespace dos = pc::dos;

namespace {

constexpr uint32_t record_size = sizeof(toptions);
static_assert(sizeof(toptions::molpath) == max_path + 1 &&
              sizeof(toptions::datpath) == max_path + 1);

std::string home_file(std::string_view name) { return mypath + "\\" + std::string(name); }

// Writes the record into the created file `f` (`new_name`) and puts it in
// place of kaloskop.cfg with the old file's access; why it could not, or
// empty.
std::string replace_cfg(dos::File& f, const std::string& new_name, const uint8_t* bytes) {
  uint16_t error = dos::write(f, bytes, record_size);
  const uint16_t closed = dos::close(f);
  if (error == 0) error = closed;
  if (error != 0)
    return "cannot write " + std::string(cfg_new_name) + ": " + dos::error_text(error);
  const std::string cfg = home_file(cfg_name);
  // The new file takes the access the user gave the old one.
  error = dos::copy_mode(cfg, new_name);
  if (error != 0 && error != dos::file_not_found)
    return "cannot keep the access of " + std::string(cfg_name) + ": " + dos::error_text(error);
  error = dos::rename(new_name, cfg);
  if (error != 0)
    return "cannot replace " + std::string(cfg_name) + ": " + dos::open_failure(cfg, error);
  return {};
}

template <int N>
void copy_string(const molecule::ShortString<N>& from, uint8_t* to) {
  std::memset(to, 0, N + 1);
  const std::string_view text = from.view();
  to[0] = uint8_t(text.size());
  std::memcpy(to + 1, text.data(), text.size());
}

}  // namespace

tloaded_fields decode_options(const uint8_t* bytes, toptions& record) {
  uint8_t raw[record_size];
  std::memcpy(raw, bytes, record_size);
  // A Boolean byte from elsewhere may hold any value: not 0 is true.
  for (size_t at :
       {offsetof(toptions, bonds), offsetof(toptions, atoms), offsetof(toptions, center)})
    raw[at] = raw[at] != 0;
  std::memcpy(&record, raw, record_size);
  return {record.ftnum >= filetype_mol && record.ftnum <= filetype_dat,
          record.idnum >= device_keyboard && record.idnum <= device_wait, record.resol <= 3};
}

void encode_options(const toptions& record, uint8_t* bytes) {
  std::memcpy(bytes, &record, record_size);
  copy_string(record.filetype, bytes + offsetof(toptions, filetype));
  copy_string(record.inputdevice, bytes + offsetof(toptions, inputdevice));
  copy_string(record.molpath, bytes + offsetof(toptions, molpath));
  copy_string(record.datpath, bytes + offsetof(toptions, datpath));
}

void load_options() {
  dos::File f;
  if (dos::open_read(f, home_file(cfg_name)) != 0) {
    default_options();
  } else {
    uint8_t bytes[record_size];
    uint32_t got = 0;
    dos::check(dos::read(f, bytes, record_size, got));
    if (got < record_size) dos::halt(dos::disk_read_error);
    dos::check(dos::close(f));
    const tloaded_fields valid = decode_options(bytes, option);
    // Numbers outside their tables take their defaults and index nothing.
    if (!valid.ftnum_ok) option.ftnum = filetype_dat;
    if (!valid.resol_ok) {
      option.resol = probe_grafmode();
    } else {
      if (!fastgraf::InitGraph(option.resol)) option.resol = 0;
      fastgraf::CloseGraph();
    }
    if (!valid.idnum_ok || option.idnum == device_mouse) setup_mouse();
    // The names follow the numbers, so the search pattern and the reader
    // always agree with the file type.
    set_option_names();
  }
  if (!check_path(option.molpath.view())) default_options();
  if (!check_path(option.datpath.view())) default_options();
  grafmode = option.resol;
}

void save_options() {
  // The new record goes beside the old file first and replaces it only when
  // wholly written: a failed save leaves the old kaloskop.cfg as it was and
  // no new file behind, and says why on the red line.
  uint8_t bytes[record_size];
  encode_options(option, bytes);
  const std::string new_name = home_file(cfg_new_name);
  std::string failure;
  dos::File f;
  const uint16_t error = dos::create(f, new_name);
  if (error != 0) {
    failure =
        "cannot create " + std::string(cfg_new_name) + ": " + dos::open_failure(new_name, error);
  } else {
    failure = replace_cfg(f, new_name, bytes);
    if (!failure.empty()) dos::erase(new_name);
  }
  if (!failure.empty()) status("options not saved - " + failure);
}

void default_options() {
  option.ftnum = filetype_dat;
  option.atoms = true;
  option.bonds = true;
  option.center = true;
  option.molpath = mypath;
  option.datpath = mypath;
  option.speed = 2;
  option.resol = probe_grafmode();
  setup_mouse();
  set_option_names();
}

uint8_t probe_grafmode() {
  uint8_t best = 255;
  for (uint8_t m = 1; m <= 2; ++m)
    if (fastgraf::InitGraph(m) && fastgraf::numpages > 1) best = m;
  fastgraf::CloseGraph();
  if (best == 255) {
    con::writeln_std("Error: required graphics mode not supported, try vesa!");
    pc::exit_program(0);
  }
  return best;
}

bool setup_mouse() {
  if (textui::Init_Mouse()) {
    textui::Set_Mouse_Range(0, 0, 360, 360);
    textui::Set_Mouse_Ratio(8);
    textui::Set_Mouse(180, 180);
    option.idnum = device_mouse;
    return true;
  }
  option.idnum = device_keyboard;
  return false;
}

std::string full_dir(std::string_view dir) {
  // The host's directory is kept and put back as it was, not by its DOS
  // name, so that nothing here can fail on the way back.
  const std::string remembered = dos::current_host_dir();
  dos::chdir(mypath);
  std::string full;
  if (dos::chdir(dir) == 0) full = dos::getdir();
  dos::set_current_host_dir(remembered);
  return full;
}

bool check_path(std::string_view path) {
  const std::string full = full_dir(path);
  if (full.empty()) {
    status(invalid_path);
    return false;
  }
  if (full.size() > max_path) {
    status("path longer than " + std::to_string(max_path) +
           " characters in full - edit path and/or save configuration.");
    return false;
  }
  return true;
}

void show_options() {
  set_option_names();
  con::window(40, 5, 70, 21);
  con::textbackground(1);
  const char* const resolution = option.resol <= 3 ? grafres[option.resol] : "";
  con::writeln("       Options:         ");
  con::writeln("------------------------");
  con::write("(f)iletype    : ");
  con::write_str(option.filetype.view(), 8);
  con::writeln();
  con::write("(i)nput device: ");
  con::write_str(option.inputdevice.view(), 8);
  con::writeln();
  con::write("(b)onds       : ");
  con::write_bool(option.bonds, 8);
  con::writeln();
  con::write("(a)toms       : ");
  con::write_bool(option.atoms, 8);
  con::writeln();
  con::write("(c)enter mol  : ");
  con::write_bool(option.center, 8);
  con::writeln();
  con::write("(r)esolution  : ");
  con::write_str(resolution, 8);
  con::writeln();
  con::writeln("------------------------");
  con::writeln("(C)redits               ");
  con::writeln("(R)ead docfile          ");
  con::writeln("------------------------");
  con::writeln("(e)dit path to datafiles");
  con::writeln("(s)ave options          ");
}

}  // namespace app
