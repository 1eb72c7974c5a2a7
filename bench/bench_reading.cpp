// The converter's reading of real structure files and of one too large for
// the viewer: a file over the limits is refused from its count of atoms, so
// its cost is that of reading the text, not of perceiving its bonds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert.h"

namespace {

const std::string data = KALOSKOP_SOURCE_DIR "/tests/tools/data/";

// `atoms` carbons, written once: a lattice 1.5 angstroms apart, or a
// zigzag chain.
std::string carbons_xyz(int atoms, bool chain) {
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("kaloskop-bench-" + std::to_string(atoms) + (chain ? "-chain" : "") + ".xyz"))
          .string();
  std::ofstream out(path);
  out << atoms << "\ncarbons\n";
  char line[64];
  for (int i = 0; i < atoms; ++i) {
    if (chain) std::snprintf(line, sizeof line, "C %.3f %.3f 0\n", 1.27 * i, i % 2 ? 0.89 : 0.0);
    else
      std::snprintf(line, sizeof line, "C %.2f %.2f %.2f\n", 1.5 * (i % 100), 1.5 * (i / 100 % 100),
                    1.5 * (i / 10000));
    out << line;
  }
  return path;
}

void read(benchmark::State& state, const std::string& path, const molconv::ReadOptions& options,
          bool refused) {
  for (auto _ : state) {
    std::vector<molconv::Converted> molecules;
    std::string error;
    if (!molconv::read_file(path, options, molecules, error) || molecules.empty() ||
        molecules[0].refusal.empty() != !refused) {
      state.SkipWithError((error.empty() ? molecules[0].refusal : error).c_str());
      return;
    }
    benchmark::DoNotOptimize(molecules);
  }
}

void Refused100000AtomXyz(benchmark::State& state) {
  static const std::string path = carbons_xyz(100000, false);
  read(state, path, {}, true);
}
void Converted900AtomChainXyz(benchmark::State& state) {
  static const std::string path = carbons_xyz(900, true);
  read(state, path, {}, false);
}
void XRayPdb644Atoms(benchmark::State& state) { read(state, data + "1a8o.pdb", {}, false); }
void NmrEnsembleFirstModelWithoutHydrogens(benchmark::State& state) {
  molconv::ReadOptions o;
  o.no_hydrogens = true;
  read(state, data + "1lcd-2models.pdb", o, false);
}
void MmcifWithAlternatesAndWaters(benchmark::State& state) {
  read(state, data + "4cup-cut.cif", {}, false);
}
void MolecularCrystalCell(benchmark::State& state) {
  read(state, data + "1519159-azathioprine.cif", {}, false);
}

BENCHMARK(Refused100000AtomXyz)->Unit(benchmark::kMillisecond);
BENCHMARK(Converted900AtomChainXyz)->Unit(benchmark::kMillisecond);
BENCHMARK(XRayPdb644Atoms)->Unit(benchmark::kMillisecond);
BENCHMARK(NmrEnsembleFirstModelWithoutHydrogens)->Unit(benchmark::kMillisecond);
BENCHMARK(MmcifWithAlternatesAndWaters)->Unit(benchmark::kMillisecond);
BENCHMARK(MolecularCrystalCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
