// One frame of the viewer: the depth sort and plotmol (projection, erase of
// the page's previous drawing, bonds and balls, page flip) through the
// emulated banked window of an ET4000. The retrace wait costs nothing here:
// on the test host's virtual clock it only moves the clock to the next
// retrace. Between frames the model turns by the step angle, as in the view's
// spin.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/menu.h"
#include "convert.h"
#include "fastgraf/fastgraf.h"
#include "fastgraf/hw/window.h"
#include "molecule/elements.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"
#include "pc/vga/retrace.h"
#include "pc/vga/scanout.h"
#include "scene/scene.h"
#include "state/globals.h"
#include "state/optrec.h"
#include "tests/support/disc_sprites.h"

namespace {

// Puts a converter molecule into the model as the *.mol reader places the
// columns the converter writes.
void load(const molconv::Molecule& m) {
  molecule::atomzahl = uint16_t(m.atoms.size());
  molecule::make_pointerlist();
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    molecule::tatom& a = *molecule::Patom[k + 1];
    a = molecule::tatom{};
    a.number = uint16_t(k + 1);
    a.zk = m.atoms[k].z;
    a.yk = m.atoms[k].y;
    a.xk = -m.atoms[k].x;
    a.element = m.atoms[k].symbol;
  }
  molecule::bindzahl = uint16_t(m.bonds.size());
  for (size_t k = 0; k < m.bonds.size(); ++k) {
    molecule::bind[k + 1].p1 = molecule::Patom[m.bonds[k].a];
    molecule::bind[k + 1].p2 = molecule::Patom[m.bonds[k].b];
    molecule::bind[k + 1].mehrfach = m.bonds[k].kind == "DOUBLE" ? 4 : 7;
  }
}

molconv::Molecule cytochrome() {
  std::vector<molconv::Converted> read;
  std::string error;
  if (!molconv::read_file(KALOSKOP_SOURCE_DIR "/data/molecules/cytochrome-d1crj.pdb", {}, read,
                          error) ||
      read.size() != 1 || !read[0].refusal.empty())
    return {};
  molconv::orient(read[0].molecule, false);
  return read[0].molecule;
}

// 1000 atoms in a ball of protein size, a chain of 999 bonds and one more.
molconv::Molecule synthetic() {
  molconv::Molecule m;
  std::mt19937 rng(1);
  std::normal_distribution<double> g(0, 9);
  for (int k = 0; k < 1000; ++k)
    m.atoms.push_back({k % 3 ? "C3" : "O2", k % 3 ? "C" : "O", g(rng), g(rng), g(rng)});
  for (int k = 2; k <= 1000; ++k) m.bonds.push_back({k - 1, k, k % 5 ? "SINGLE" : "DOUBLE"});
  m.bonds.push_back({1, 1000, "SINGLE"});
  return m;
}

// What one benchmark times of the frame.
enum class Part { frame, balls_only, bonds_only, sort_only };

void frame_benchmark(benchmark::State& state, const molconv::Molecule& mol, uint16_t mode,
                     Part part = Part::frame, pc::Adapter adapter = pc::Settings{}.adapter) {
  pc::testing::Booted pc(pc::testing::headless(adapter));
  pc.host.key(' ');  // past the warning a chip the driver has not been tried on gives
  fastgraf::init_driver();
  if (mol.atoms.empty() || !fastgraf::InitGraph(mode)) {
    state.SkipWithError("no molecule or no graphics mode");
    return;
  }
  if (!testsupport::make_disc_sprites()) {
    state.SkipWithError("no memory for the sprites");
    return;
  }
  state::option.filetype = "*.dat";
  state::option.center = true;
  state::option.bonds = part != Part::balls_only;
  state::option.atoms = part != Part::bonds_only;
  state::option.speed = 2;
  state::grafmode = uint8_t(mode);
  scene::make_sintab();
  load(mol);
  scene::first[0] = scene::first[1] = true;
  scene::init();  // colours fall to the defaults: no element table here
  for (auto _ : state) {
    scene::rotxy(1, -1);  // the view's spin
    scene::sortz();
    if (part != Part::sort_only) scene::plotmol();
  }
  state.counters["atoms"] = molecule::atomzahl;
  state.counters["bonds"] = molecule::bindzahl;
  state.counters["dist"] = scene::dist;  // the scale: 500 / dist pixels a unit in the middle plane
  molecule::delete_pointerlist();
  testsupport::free_disc_sprites();
}

void BM_cytochrome_640x480(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480);
}
void BM_cytochrome_800x600(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g800x600);
}
void BM_synthetic1000_640x480(benchmark::State& s) {
  frame_benchmark(s, synthetic(), fastgraf::g640x480);
}
void BM_synthetic1000_800x600(benchmark::State& s) {
  frame_benchmark(s, synthetic(), fastgraf::g800x600);
}

// The frame's parts apart, to see where its time goes.
// The same frame on the other adapters: what their bank switches cost a frame.
void BM_cytochrome_640x480_s3(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::frame, pc::Adapter::s3);
}
void BM_cytochrome_640x480_vesa(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::frame, pc::Adapter::vesa);
}
void BM_cytochrome_640x480_trident8900(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::frame, pc::Adapter::trident8900);
}
void BM_cytochrome_640x480_cirrus(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::frame, pc::Adapter::cirrus);
}

void BM_cytochrome_640x480_balls(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::balls_only);
}
void BM_cytochrome_640x480_bonds(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::bonds_only);
}
void BM_cytochrome_sort(benchmark::State& s) {
  frame_benchmark(s, cytochrome(), fastgraf::g640x480, Part::sort_only);
}

// The spin alone, the cytochrome's atoms listed in depth order as a frame
// leaves them (scattered in memory): its one pass against rotx and then
// roty, two passes.
void spin_benchmark(benchmark::State& state, bool one_pass) {
  const molconv::Molecule mol = cytochrome();
  if (mol.atoms.empty()) {
    state.SkipWithError("no molecule");
    return;
  }
  load(mol);
  state::option.speed = 2;
  scene::make_sintab();
  scene::sin_factor();
  scene::sortz();
  for (auto _ : state) {
    if (one_pass) {
      scene::rotxy(1, -1);
    } else {
      scene::rotx(1);
      scene::roty(-1);
    }
    benchmark::ClobberMemory();
  }
  molecule::delete_pointerlist();
}

void BM_cytochrome_spin(benchmark::State& s) { spin_benchmark(s, true); }
void BM_cytochrome_spin_two_passes(benchmark::State& s) { spin_benchmark(s, false); }
BENCHMARK(BM_cytochrome_spin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_spin_two_passes)->Unit(benchmark::kMicrosecond);

// Lines alone, per pixel: lines from random points of a 640 x 480 page to
// points at most `reach` away. So many different lines that a branch
// predictor cannot learn their lengths by heart, as it never can in a
// turning molecule, whose lines change every frame (a thousand lines drawn
// over and over made the short ones look a third cheaper than in a frame).
// `flat`: lines with x the major axis and 4 to 16 pixels to a row.
void line_benchmark(benchmark::State& state, int reach, bool flat = false) {
  pc::testing::Booted pc;
  fastgraf::init_driver();
  if (!fastgraf::InitGraph(fastgraf::g640x480)) {
    state.SkipWithError("no graphics mode");
    return;
  }
  struct L {
    int16_t x1, y1, x2, y2;
  };
  std::vector<L> lines;
  std::mt19937 rng(3);
  int64_t pixels = 0;
  for (int k = 0; k < 1 << 16; ++k) {
    const int x = int(rng() % 640), y = int(rng() % 480);
    const int x2 = std::clamp(x + int(rng() % (2 * reach + 1)) - reach, 0, 639);
    int y2 = std::clamp(y + int(rng() % (2 * reach + 1)) - reach, 0, 479);
    if (flat)
      y2 = std::clamp(y + (rng() % 2 ? 1 : -1) * std::abs(x2 - x) / int(4 + rng() % 13), 0, 479);
    lines.push_back({int16_t(x), int16_t(y), int16_t(x2), int16_t(y2)});
    pixels += std::max(std::abs(x2 - x), std::abs(y2 - y)) + 1;
  }
  for (auto _ : state)
    for (const L& l : lines) fastgraf::Line(l.x1, l.y1, l.x2, l.y2, 7);
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(double(state.iterations() * pixels),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sprite adds and erase rectangles alone, per primitive: 1000 balls of the
// sizes a frame draws most (5, 7 and 9 pixels across) at random places of
// the page's first bank, so that no bank switch is timed with them; or,
// `whole_page`, of the whole page, so that most of them switch the bank
// as the balls of a frame do.
enum class Primitive { sprite, rect };

void primitive_benchmark(benchmark::State& state, Primitive kind, bool whole_page = false) {
  pc::testing::Booted pc;
  fastgraf::init_driver();
  if (!fastgraf::InitGraph(fastgraf::g640x480) || !testsupport::make_disc_sprites()) {
    state.SkipWithError("no graphics mode or no sprites");
    return;
  }
  struct P {
    int16_t x, y;
    fastgraf::PBitMap sprite;
  };
  std::vector<P> places;
  std::mt19937 rng(5);
  for (int k = 0; k < 1000; ++k) {
    const fastgraf::PBitMap sprite = state::blob[3 + k % 3];
    const int rows = whole_page ? 480 : 65536 / 640;
    const int x = int(rng() % (640 - sprite->b)), y = int(rng() % (rows - sprite->h));
    places.push_back({int16_t(x), int16_t(y), sprite});
  }
  for (auto _ : state)
    for (const P& p : places) {
      if (kind == Primitive::sprite) fastgraf::PutShapeAdd(p.x, p.y, 32, p.sprite);
      else fastgraf::Rect(p.x, p.y, int16_t(p.sprite->b), int16_t(p.sprite->h), 0);
    }
  state.SetItemsProcessed(state.iterations() * int64_t(places.size()));
  testsupport::free_disc_sprites();
}

void BM_sprite_adds(benchmark::State& s) { primitive_benchmark(s, Primitive::sprite); }
void BM_erase_rects(benchmark::State& s) { primitive_benchmark(s, Primitive::rect); }
void BM_sprite_adds_page(benchmark::State& s) { primitive_benchmark(s, Primitive::sprite, true); }
void BM_erase_rects_page(benchmark::State& s) { primitive_benchmark(s, Primitive::rect, true); }
BENCHMARK(BM_sprite_adds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_erase_rects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sprite_adds_page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_erase_rects_page)->Unit(benchmark::kMicrosecond);

// One bank switch through the driver and the emulated bank register, with
// the window asked for again, as a primitive entering another bank does.
void bank_benchmark(benchmark::State& state, pc::Adapter adapter) {
  pc::testing::Booted pc(pc::testing::headless(adapter));
  pc.host.key(' ');  // past the warning a chip the driver has not been tried on gives
  fastgraf::init_driver();
  if (!fastgraf::InitGraph(fastgraf::g640x480)) {
    state.SkipWithError("no graphics mode");
    return;
  }
  uint16_t bank = 0;
  for (auto _ : state) {
    bank = uint16_t(bank ^ 1);
    fastgraf::SetBank(bank);
    benchmark::DoNotOptimize(fastgraf::VideoWindow()[0]);
  }
}

void BM_bank_switch_et4000(benchmark::State& s) { bank_benchmark(s, pc::Adapter::et4000); }
void BM_bank_switch_s3(benchmark::State& s) { bank_benchmark(s, pc::Adapter::s3); }
void BM_bank_switch_vesa(benchmark::State& s) { bank_benchmark(s, pc::Adapter::vesa); }
void BM_bank_switch_et3000(benchmark::State& s) { bank_benchmark(s, pc::Adapter::et3000); }
void BM_bank_switch_cirrus(benchmark::State& s) { bank_benchmark(s, pc::Adapter::cirrus); }
void BM_bank_switch_trident8900(benchmark::State& s) {
  bank_benchmark(s, pc::Adapter::trident8900);
}
void BM_bank_switch_oak077(benchmark::State& s) { bank_benchmark(s, pc::Adapter::oak077); }
void BM_bank_switch_wd90c31(benchmark::State& s) { bank_benchmark(s, pc::Adapter::wd90c31); }
BENCHMARK(BM_bank_switch_et4000);
BENCHMARK(BM_bank_switch_s3);
BENCHMARK(BM_bank_switch_vesa);
BENCHMARK(BM_bank_switch_et3000);
BENCHMARK(BM_bank_switch_cirrus);
BENCHMARK(BM_bank_switch_trident8900);
BENCHMARK(BM_bank_switch_oak077);
BENCHMARK(BM_bank_switch_wd90c31);

void BM_lines_long(benchmark::State& s) { line_benchmark(s, 640); }
void BM_lines_bonds(benchmark::State& s) { line_benchmark(s, 12); }
void BM_lines_flat(benchmark::State& s) { line_benchmark(s, 640, true); }

BENCHMARK(BM_lines_long)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lines_bonds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lines_flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_balls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_bonds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_sort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_800x600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_s3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_vesa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_trident8900)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cytochrome_640x480_cirrus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_synthetic1000_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_synthetic1000_800x600)->Unit(benchmark::kMicrosecond);

// The frame the window draws: a molecule file (--window-model=FILE.DAT,
// such as the one scripts/measure-view-cpu.sh turns, kept with
// KEEP_MODEL=FILE.DAT) read by the program's own reader, with the built
// home's element table, sprites and palette, drawn at the scale the view
// opens with and turned as the key 7 turns it, at each resolution. The
// viewer fits the molecule to the screen, so the lines grow with the
// resolution. Between two frames, untimed: nothing; what the window's host
// does on the drawing thread at each retrace, the shown page taken as a
// picture and compared with the last one ("_taken"); a pass over a buffer
// larger than the caches ("_evicted"); a sleep of most of a retrace period,
// as the window's drawing thread sleeps between frames ("_idle"); or as
// long a busy wait that touches no memory ("_busy").
class TakingHost : public pc::testing::TestHost {
 public:
  bool taking = false;
  benchmark::State* state = nullptr;
  int64_t pictures = 0;
  void new_frame(uint64_t frame) override {
    TestHost::new_frame(frame);
    if (!taking || state == nullptr) return;
    state->PauseTiming();
    // As the window's host: a page turned to is taken without a look
    // first, the same page only when it differs from its last picture.
    if (pc::vga::screen().kind == pc::vga::ScreenKind::graphics) {
      const uint32_t start = pc::vga::display_start();
      const bool turned = start != last_start;
      last_start = start;
      if (turned || !pc::vga::picture_is(last, pc::vga::blink_on(frame))) {
        const bool known = last.kind == pc::vga::ScreenKind::graphics &&
                           pc::vga::take_changes(next, last, changes);
        if (!known) pc::vga::take_picture(next, pc::vga::blink_on(frame));
        std::swap(next, last);
        ++pictures;
      }
    }
    state->ResumeTiming();
  }

 private:
  pc::vga::Picture next, last;
  std::vector<pc::vga::RowChange> changes;
  uint32_t last_start = UINT32_MAX;
};

std::string window_model;  // --window-model

// What happens between two frames, untimed.
enum class Between { nothing, taken, evicted, idle, busy };

// Writes and reads a buffer several times the size of a core's caches.
void evict_caches() {
  static std::vector<uint64_t> buffer(8 << 20 >> 3);
  uint64_t sum = 0;
  for (uint64_t& v : buffer) sum += ++v;
  benchmark::DoNotOptimize(sum);
}

// Keeps the core busy, without touching memory, for `time`.
void busy_for(std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

void window_benchmark(benchmark::State& state, uint16_t mode, Between between) {
  TakingHost host;
  pc::boot(pc::testing::headless(), host);
  const size_t slash = window_model.rfind('/');
  pc::dos::set_current_host_dir(slash == std::string::npos ? "." : window_model.substr(0, slash));
  const std::string name =
      slash == std::string::npos ? window_model : window_model.substr(slash + 1);
  fastgraf::init_driver();
  const molecule::ReadResult read = molecule::lies_ein_dat(name);
  pc::dos::set_current_host_dir(KALOSKOP_HOME_DIR);
  if (!read.read) {
    state.SkipWithError(("cannot read " + window_model + ": " + read.refusal).c_str());
    pc::power_off();
    return;
  }
  molecule::read_perisys();
  app::lies_grafik();
  state::option.filetype = state::extname[state::filetype_dat];
  state::option.center = true;
  state::option.bonds = true;
  state::option.atoms = true;
  state::option.speed = 2;
  state::grafmode = uint8_t(mode);
  scene::make_sintab();
  scene::first[0] = scene::first[1] = true;
  scene::init();
  if (!scene::erfolg || fastgraf::numpages < 2) {
    state.SkipWithError("no graphics mode with two pages");
  } else {
    host.state = &state;
    host.taking = between == Between::taken;
    for (auto _ : state) {
      scene::rotx(1);  // the key 7
      scene::sortz();
      scene::plotmol();
      if (between == Between::evicted || between == Between::idle || between == Between::busy) {
        state.PauseTiming();
        if (between == Between::evicted) evict_caches();
        else if (between == Between::busy) busy_for(std::chrono::microseconds(13'000));
        else std::this_thread::sleep_for(std::chrono::microseconds(13'000));
        state.ResumeTiming();
      }
    }
    host.taking = false;
    state.counters["dist"] = scene::dist;
    state.counters["pictures"] = double(host.pictures) / double(state.iterations());
  }
  fastgraf::CloseGraph();
  molecule::delete_pointerlist();
  molecule::free_perisys();
  for (int k = 1; k <= state::maxblob; ++k) {
    fastgraf::FreeBitmap(state::blob[k]);
    state::blob[k] = nullptr;
  }
  pc::power_off();
}

void register_window_benchmarks() {
  const struct {
    const char* name;
    uint16_t mode;
  } modes[] = {{"320x200", fastgraf::g320x200},
               {"640x400", fastgraf::g640x400},
               {"640x480", fastgraf::g640x480},
               {"800x600", fastgraf::g800x600}};
  for (const auto& m : modes)
    for (const auto& [between, suffix] :
         {std::pair{Between::nothing, ""}, std::pair{Between::taken, "_taken"},
          std::pair{Between::evicted, "_evicted"}, std::pair{Between::idle, "_idle"},
          std::pair{Between::busy, "_busy"}}) {
      const std::string name = std::string("BM_window_model_") + m.name + suffix;
      benchmark::RegisterBenchmark(name.c_str(), [m, between](benchmark::State& s) {
        window_benchmark(s, m.mode, between);
      })->Unit(benchmark::kMicrosecond);
    }
}

// With --write-pdb=DIR the two molecules are written as PDB files with
// every bond in CONECT records (cytochrome.pdb, synthetic1000.pdb), so that
// a peer renderer draws the same atoms and bonds; nothing is timed then.
bool write_pdb(const molconv::Molecule& m, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    const molconv::Atom& a = m.atoms[k];
    std::fprintf(f, "HETATM%5zu %-4.4s MOL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2.2s\n",
                 k + 1, a.symbol.c_str(), a.x, a.y, a.z, a.symbol.c_str());
  }
  for (const molconv::Bond& b : m.bonds) std::fprintf(f, "CONECT%5d%5d\n", b.a, b.b);
  std::fprintf(f, "END\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--window-model=", 0) == 0) {
      window_model = arg.substr(15);
      if (std::FILE* f = std::fopen(window_model.c_str(), "r"); f != nullptr) {
        std::fclose(f);
      } else {
        std::fprintf(stderr, "bench_frame: cannot open %s\n", window_model.c_str());
        return 1;
      }
      for (int j = k; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --k;
      register_window_benchmarks();
      continue;
    }
    if (arg.rfind("--write-pdb=", 0) != 0) continue;
    const std::string dir = arg.substr(12);
    const molconv::Molecule c = cytochrome();
    if (c.atoms.empty() || !write_pdb(c, dir + "/cytochrome.pdb") ||
        !write_pdb(synthetic(), dir + "/synthetic1000.pdb")) {
      std::fprintf(stderr, "bench_frame: cannot write the molecules to %s\n", dir.c_str());
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
