// A whole display: a fuzzed molecule file read, prepared and shown by the
// viewing loop for a few frames of fuzzed keys and mouse motion. Afterwards
// erasing each page must leave the video memory exactly as preparation
// left it (both pages freshly cleared): every ball and line a frame drew
// is taken away again by the erase of its page, and nothing was drawn
// anywhere else.
//
// Input: a flags byte (bit 0 the "*.dat" format, else "*.mol"; bits 1-3
// atoms, bonds, centring; bit 4 the mouse as input device; bits 5-6 the
// resolution), the step angle, the adapter (bits 0-4, of the adapter
// settings in order) and its video memory (bits 5-6: 256, 512, 768 or
// 1024 KB), the number of events n, n events of three bytes (kind, dx, dy),
// then the molecule file. An event is a key (kind
// below 80h, the character), an arrow key (80h-83h), a mouse move by dx, dy
// (84h-87h), the left button down or up (88h, 89h), the right button down
// (8Ah), or a frame without input. Each event comes a frame after the one
// before; after the last the loop gets Escape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fastgraf/fastgraf.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_model.h"
#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/console.h"
#include "pc/dos/dirsearch.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/testing/adapters.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "tests/support/disc_sprites.h"
#include "textui/mouse.h"

namespace {

constexpr size_t header = 4;
constexpr size_t max_events = 24;
constexpr int64_t frame_ms = 15;  // a little more than one frame at 70 Hz

namespace scan = pc::keys::scan;

pc::testing::TestHost* host = nullptr;
pc::testing::TempDir* folder = nullptr;

void queue_event(const uint8_t* e, int64_t at_ms) {
  static constexpr uint8_t arrows[] = {scan::left, scan::right, scan::up, scan::down};
  const uint8_t kind = e[0];
  const int dx = int8_t(e[1]), dy = int8_t(e[2]);
  if (kind < 0x80) host->key(kind, 0, at_ms);
  else if (kind < 0x84) host->key(0, arrows[kind - 0x80], at_ms);
  else if (kind < 0x88) host->mouse_move(dx, dy, at_ms);
  else if (kind < 0x8A) host->mouse_button(pc::mouse::left, kind == 0x88, at_ms);
  else if (kind == 0x8A) host->mouse_button(pc::mouse::right, true, at_ms);
}

// A PC with this adapter and memory, booted afresh when they change; the
// fuzzing folder is its current directory. False when the driver supports
// no chipset there (the program ends at its start on such a PC).
bool use_adapter(uint8_t choice) {
  static bool ready = false;
  const pc::Adapter adapter =
      pc::testing::all_adapters[(choice & 0x1F) % std::size(pc::testing::all_adapters)];
  const uint16_t memory_kb = pc::testing::all_memory_kb[(choice >> 5) & 3];
  if (pc::booted() && pc::settings().adapter == adapter && pc::settings().videomem_kb == memory_kb)
    return ready;
  pc::boot(pc::testing::headless(adapter, memory_kb), *host);
  if (pc::dos::chdir(folder->dos()) != 0) __builtin_trap();
  // The adapter report waits for a key after a warning.
  host->key(' ');
  try {
    fastgraf::init_driver();
    ready = true;
  } catch (const pc::Exit& e) {
    FUZZ_CHECK(e.status == 0 && adapter == pc::Adapter::vga);
    ready = false;
  }
  while (pc::console::keypressed()) pc::console::readkey();
  return ready;
}

std::vector<uint8_t> video_memory() {
  const uint8_t* mem = pc::vga::video_memory();
  return std::vector<uint8_t>(mem, mem + pc::vga::video_memory_size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host = new pc::testing::TestHost;
  folder = new pc::testing::TempDir;
  std::atexit([] { delete folder; });
  if (!use_adapter(0)) __builtin_trap();
  std::ifstream table(KALOSKOP_SOURCE_DIR "/data/KALOSKOP.TAB", std::ios::binary);
  std::stringstream text;
  text << table.rdbuf();
  if (text.str().empty()) __builtin_trap();
  folder->write("KALOSKOP.TAB", text.str());
  molecule::read_perisys();
  if (!testsupport::make_disc_sprites()) __builtin_trap();
  scene::make_sintab();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < header) return 0;
  const uint8_t flags = data[0];
  const size_t n = std::min({size_t(data[3]), max_events, (size - header) / 3});
  const uint8_t* events = data + header;
  const uint8_t* file = events + 3 * n;
  const size_t file_size = size - header - 3 * n;
  const bool dat = flags & 1;

  if (!use_adapter(data[2])) return 0;
  host->out.clear();
  host->deadline_us = host->clock_us + 600'000'000ull;
  pc::mouse::set_button(pc::mouse::left, false);
  pc::mouse::set_button(pc::mouse::right, false);
  textui::reset_mouse_module();
  state::option.filetype = dat ? "*.dat" : "*.mol";
  state::option.atoms = flags & 2;
  state::option.bonds = flags & 4;
  state::option.center = flags & 8;
  state::option.idnum = state::device_keyboard;
  if (flags & 16) {
    FUZZ_CHECK(textui::Init_Mouse());
    textui::Set_Mouse_Range(0, 0, 360, 360);
    textui::Set_Mouse_Ratio(8);
    textui::Set_Mouse(180, 180);
    state::option.idnum = state::device_mouse;
  }
  state::grafmode = uint8_t((flags >> 5) & 3);
  state::option.speed = data[1];
  state::taste = state::key_neutral;

  const std::string name = dat ? "FUZZ.DAT" : "FUZZ.MOL";
  {
    std::ofstream out(folder->path + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file), std::streamsize(file_size));
  }
  const molecule::ReadResult result =
      dat ? molecule::lies_ein_dat(name) : molecule::lies_ein_mol(name);
  fuzzpc::check_read(result);
  if (!result.read) return 0;

  scene::first[0] = scene::first[1] = true;
  scene::init();
  if (!scene::erfolg || fastgraf::numpages < 2) {
    fastgraf::CloseGraph();
    molecule::delete_pointerlist();
    return 0;
  }
  const std::vector<uint8_t> cleared = video_memory();

  const int64_t start_ms = int64_t(pc::now_ms());
  for (size_t i = 0; i < n; ++i) queue_event(events + 3 * i, start_ms + frame_ms * int64_t(i + 1));
  host->key(pc::keys::escape, scan::esc, start_ms + frame_ms * int64_t(n + 1));
  scene::user();

  FUZZ_CHECK(!scene::first[0]);  // the loop draws a frame before it looks at input
  for (int p = 0; p < 2; ++p) {
    if (scene::first[p]) continue;
    for (int i = 1; i <= molecule::atomzahl; ++i) {
      const molecule::toldatom_entry& o = molecule::Patom[i]->old[p];
      FUZZ_CHECK(o.os >= 1 && o.os <= state::maxblob);
    }
    scene::actpage = int16_t(p);
    fastgraf::SetActivePage(uint8_t(p));
    scene::erasemol();
  }
  FUZZ_CHECK(video_memory() == cleared);

  fastgraf::CloseGraph();
  molecule::delete_pointerlist();
  // Input the loop left unread must not reach the next run.
  pc::pass_time(pc::Wait::delay, pc::now_us() + uint64_t(frame_ms * int64_t(n + 2)) * 1000);
  while (pc::console::keypressed()) pc::console::readkey();
  return 0;
}
