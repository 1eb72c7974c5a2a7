// The converter's driver: the work on each file called in process, as the
// viewer calls it, with what it reports and writes; and the converter
// program under faults: racing runs, a file size limit, limits of memory and
// time, its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "library.h"
#include "pc/testing/test_host.h"
#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;

const char* const water_xyz = "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";

// Two molecules with their bonds: ethyne and hydrogen chloride.
const char* const two_sdf = R"(ethyne
  Kaloskop01012500003D

  4  3  0  0  0  0  0  0  0  0999 V2000
    0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.6600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
   -1.6600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  3  0  0  0  0
  1  3  1  0  0  0  0
  2  4  1  0  0  0  0
M  END
$$$$
hydrogen chloride
  Kaloskop01012500003D

  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
    1.2700    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
M  END
$$$$
)";

struct Recorder : molconv::Sink {
  std::vector<std::pair<molconv::Severity, std::string>> messages;
  std::vector<molconv::Output> outputs;
  void message(molconv::Severity severity, const std::string& line) override {
    messages.push_back({severity, line});
  }
  void written(const molconv::Output& output) override { outputs.push_back(output); }
  bool says(molconv::Severity severity, const std::string& part) const {
    for (const auto& [s, line] : messages)
      if (s == severity && line.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(Driver, ConvertsInProcessAndReportsEachFileAndMessage) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string sdf = dir.write("two.sdf", two_sdf);
  const std::string xyz = dir.write("water.xyz", water_xyz);
  const std::string bad = dir.write("bad.sdf", "not a molecule\n");
  molconv::Options options;
  options.into = into;
  options.mol = false;
  options.program = "kaloskop";
  Recorder sink;
  const molconv::Result r =
      molconv::convert({{sdf, ""}, {bad, ""}, {xyz, ""}, {"", "C#N"}}, options, sink);
  EXPECT_EQ(r.status, 1) << "one source unreadable";

  struct Want {
    const char* file;
    size_t source, molecule, atoms, bonds;
  };
  const Want want[] = {{"ETHYNE.DAT", 0, 0, 4, 3},
                       {"HYDROGEN.DAT", 0, 1, 2, 1},
                       {"WATER.DAT", 2, 0, 3, 2},
                       {"SMILES.DAT", 3, 0, 3, 2}};
  ASSERT_EQ(r.written.size(), std::size(want));
  ASSERT_EQ(sink.outputs.size(), std::size(want)) << "each reported as it is written";
  for (size_t k = 0; k < std::size(want); ++k) {
    const molconv::Output& o = r.written[k];
    SCOPED_TRACE(want[k].file);
    EXPECT_EQ(o.file, want[k].file);
    EXPECT_EQ(o.path, (fs::path(into) / want[k].file).string());
    EXPECT_TRUE(fs::is_regular_file(o.path));
    EXPECT_EQ(o.source, want[k].source);
    EXPECT_EQ(o.molecule, want[k].molecule);
    EXPECT_EQ(o.atoms, want[k].atoms);
    EXPECT_EQ(o.bonds, want[k].bonds);
    EXPECT_EQ(sink.outputs[k].path, o.path);
  }
  EXPECT_FALSE(fs::exists(fs::path(into) / "ETHYNE.MOL")) << "only the format asked for";
  // The messages as the converter words them, under the caller's name.
  EXPECT_TRUE(sink.says(molconv::Severity::error, "kaloskop: " + bad + ": no molecule read"));
  EXPECT_TRUE(sink.says(molconv::Severity::warning, "kaloskop: " + sdf + " #1: warning: *.dat"));
  EXPECT_TRUE(sink.says(molconv::Severity::warning, "kaloskop: SMILES C#N: warning: 3-D"));
  for (const auto& [severity, line] : sink.messages) {
    EXPECT_EQ(line.rfind("kaloskop: ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(Driver, WrongOptionsAreRefusedBeforeAnyReading) {
  pc::testing::TempDir dir;
  const std::string xyz = dir.write("water.xyz", water_xyz);
  struct Case {
    std::string into, name, message;
  };
  const Case cases[] = {{dir.path + "/nowhere", "", "no folder"},
                        {dir.write("plain", "x"), "", "no folder"},
                        {dir.path, "--", "--name needs letters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.into + " " + c.name);
    molconv::Options options;
    options.into = c.into;
    options.name = c.name;
    Recorder sink;
    const molconv::Result r = molconv::convert({{xyz, ""}}, options, sink);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(sink.says(molconv::Severity::error, c.message));
  }
  EXPECT_FALSE(fs::exists(dir.path + "/WATER.MOL"));
}

// ---- 3-D coordinates ----

double distance(const molconv::Atom& p, const molconv::Atom& q) {
  return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
}

double angle_degrees(const molconv::Atom& a, const molconv::Atom& centre, const molconv::Atom& c) {
  const double u[3] = {a.x - centre.x, a.y - centre.y, a.z - centre.z};
  const double v[3] = {c.x - centre.x, c.y - centre.y, c.z - centre.z};
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return std::acos(std::clamp(dot / std::hypot(u[0], u[1], u[2]) / std::hypot(v[0], v[1], v[2]),
                              -1.0, 1.0)) *
         180 / M_PI;
}

struct Deviation {
  double bond_max = 0, bond_rms = 0, angle_max = 0, angle_rms = 0;
};

// How far the bond lengths and bond angles of `ours` lie from those of
// `reference`, the same molecule with its atoms in the same order.
Deviation deviation(const molconv::Molecule& ours, const molconv::Molecule& reference) {
  Deviation d;
  std::vector<std::vector<int>> neighbours(ours.atoms.size());
  for (const molconv::Bond& b : ours.bonds) {
    const double e = std::fabs(distance(ours.atoms[b.a - 1], ours.atoms[b.b - 1]) -
                               distance(reference.atoms[b.a - 1], reference.atoms[b.b - 1]));
    d.bond_max = std::max(d.bond_max, e);
    d.bond_rms += e * e;
    neighbours[b.a - 1].push_back(b.b - 1);
    neighbours[b.b - 1].push_back(b.a - 1);
  }
  d.bond_rms = std::sqrt(d.bond_rms / double(ours.bonds.size()));
  size_t angles = 0;
  for (size_t c = 0; c < neighbours.size(); ++c)
    for (size_t i = 0; i < neighbours[c].size(); ++i)
      for (size_t j = i + 1; j < neighbours[c].size(); ++j) {
        const auto at = [&](const molconv::Molecule& m, int k) { return m.atoms[size_t(k)]; };
        const double e = std::fabs(
            angle_degrees(at(ours, neighbours[c][i]), ours.atoms[c], at(ours, neighbours[c][j])) -
            angle_degrees(at(reference, neighbours[c][i]), reference.atoms[c],
                          at(reference, neighbours[c][j])));
        d.angle_max = std::max(d.angle_max, e);
        d.angle_rms += e * e;
        ++angles;
      }
  d.angle_rms = std::sqrt(d.angle_rms / double(angles));
  return d;
}

std::set<std::pair<int, int>> bond_set(const molconv::Molecule& m) {
  std::set<std::pair<int, int>> s;
  for (const molconv::Bond& b : m.bonds) s.insert({std::min(b.a, b.b), std::max(b.a, b.b)});
  return s;
}

// The 3-D build from a drawing and from SMILES gives the bond lengths and
// angles of Open Babel's own 3-D generation (obabel --gen3d) on the same
// input: its relaxation stops early, but not before the geometry is right.
// (The builder's templates alone are off by up to 0.07 A and 10 degrees, and
// 20 steps leave bonds 0.04 A off.)
TEST(ThreeD, BondLengthsAndAnglesAsObabelGen3dMakesThem) {
  if (std::system("obabel -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no obabel (Debian package openbabel) to compare with";
  pc::testing::TempDir dir;
  // One thread, as the converter runs: the library's force fields would
  // otherwise spin on every core.
  const std::string obabel = "OMP_NUM_THREADS=1 obabel ";
  const std::string drawing = dir.path + "/chol2d.sdf";
  ASSERT_EQ(
      std::system((obabel + KALOSKOP_SOURCE_DIR "/data/molecules/cholesterol.sdf -d --gen2d " +
                   "-osdf -O " + drawing + " >/dev/null 2>&1")
                      .c_str()),
      0);
  std::string error;
  struct Case {
    const char* name;
    std::string smiles, obabel_input;
  };
  const std::string retinol = "CC1=C(C(CCC1)(C)C)/C=C/C(=C/C=C/C(=C/CO)/C)/C";
  const Case cases[] = {{"cholesterol drawn", "", drawing}, {"retinol", retinol, "-:" + retinol}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<molconv::Converted> ours, theirs;
    ASSERT_TRUE(c.smiles.empty() ? molconv::read_file(drawing, {}, ours, error)
                                 : molconv::read_smiles(c.smiles, {}, ours, error))
        << error;
    const std::string reference = dir.path + "/reference.sdf";
    ASSERT_EQ(std::system((obabel + "'" + c.obabel_input + "' --gen3d -osdf -O " + reference +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(molconv::read_file(reference, {}, theirs, error)) << error;
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    const molconv::Molecule &a = ours[0].molecule, &b = theirs[0].molecule;
    ASSERT_EQ(a.atoms.size(), b.atoms.size());
    ASSERT_EQ(bond_set(a), bond_set(b)) << "the same molecule, atoms in the same order";
    for (size_t k = 0; k < a.atoms.size(); ++k) ASSERT_EQ(a.atoms[k].symbol, b.atoms[k].symbol);
    const Deviation d = deviation(a, b);
    // Open Babel's rotor search settles some rings and chains otherwise:
    // the angles there differ by a few degrees whatever the steps.
    EXPECT_LT(d.bond_max, 0.035);
    EXPECT_LT(d.bond_rms, 0.009);
    EXPECT_LT(d.angle_max, 8.5);
    EXPECT_LT(d.angle_rms, 1.5);
  }
}

// ---- the program ----

struct Started {
  pid_t pid = -1;
  int out = -1, err = -1;
};

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out, err;
};

// Starts molconv with `args` as they are (no shell), in the folder `cwd`;
// `in_child` runs in the child before it becomes molconv (limits, say).
Started start_molconv(const std::vector<std::string>& args, const std::string& cwd,
                      const std::function<void()>& in_child = {}) {
  const std::string program = std::string(KALOSKOP_BUILD_DIR) + "/tools/molconv/molconv";
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  Started run;
  run.pid = fork();
  if (run.pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (in_child) in_child();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  run.out = out[0];
  run.err = err[0];
  return run;
}

Ran finish(Started run) {
  Ran r;
  pollfd fds[2] = {{run.out, POLLIN, 0}, {run.err, POLLIN, 0}};
  std::string* text[2] = {&r.out, &r.err};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        text[k]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(run.pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Ran molconv(const std::vector<std::string>& args, const std::string& cwd,
            const std::function<void()>& in_child = {}) {
  return finish(start_molconv(args, cwd, in_child));
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The first line of a *.mol file gives its atom count.
int mol_atoms(const std::string& path) {
  const std::string text = testsupport::read_file(path);
  return text.empty() ? -1 : std::atoi(text.c_str());
}

// Runs started at once, each its own molecule under one name, all keep
// their outputs: one number each, both formats of a run under one name.
TEST(Program, RacingRunsIntoOneFolderKeepBothOutputs) {
  pc::testing::TempDir dir;
  const std::string files[] = {dir.write("water.xyz", water_xyz),
                               dir.write("hcl.xyz", "2\nhcl\nCl 0 0 0\nH 1.27 0 0\n"),
                               dir.write("hcn.xyz", "3\nhcn\nH 0 0 0\nC 1.07 0 0\nN 2.22 0 0\n"),
                               dir.write("he.xyz", "1\nhelium\nHe 0 0 0\n")};
  const int atoms[] = {3, 2, 3, 1};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string into = dir.mkdir("home" + std::to_string(round));
    std::vector<Started> runs;
    for (const std::string& f : files)
      runs.push_back(start_molconv({f, "--name", "same", "--into", into}, dir.path));
    std::set<std::string> bases;
    for (size_t k = 0; k < runs.size(); ++k) {
      const Ran r = finish(runs[k]);
      EXPECT_EQ(r.status, 0) << r.err;
      const std::string base = r.out.substr(0, r.out.find(".MOL"));
      EXPECT_EQ(r.out.rfind(base + ".MOL  ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(base + ".DAT  "), std::string::npos) << r.out;
      EXPECT_EQ(mol_atoms(into + "/" + base + ".MOL"), atoms[k]) << base;
      bases.insert(base);
    }
    EXPECT_EQ(bases, (std::set<std::string>{"SAME", "SAME2", "SAME3", "SAME4"}));
    EXPECT_EQ(names_in(into).size(), 8u);
  }
}

TEST(Program, ForceReplacesTheFileOfTheSameDosNameWhateverItsCase) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string xyz = dir.write("water.xyz", water_xyz);
  dir.write("home/water.dat", "old");
  dir.write("home/Water.Mol", "old");
  Ran r = molconv({xyz, "--into", into}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "WATER2.MOL  3 atoms, 2 bonds\nWATER2.DAT  3 atoms, 2 bonds\n");
  r = molconv({xyz, "--into", into, "--force"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "WATER.MOL  3 atoms, 2 bonds\nWATER.DAT  3 atoms, 2 bonds\n");
  EXPECT_EQ(names_in(into),
            (std::set<std::string>{"WATER.MOL", "WATER.DAT", "WATER2.MOL", "WATER2.DAT"}));
  EXPECT_EQ(mol_atoms(into + "/WATER.MOL"), 3);
}

// Over a file size limit: the converter's message naming the file and the
// reason, its status, and nothing left in the folder.
TEST(Program, AFileSizeLimitGivesAMessageAndLeavesNothing) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string xyz = dir.write("water.xyz", water_xyz);
  const Ran r = molconv({xyz, "--into", into}, dir.path, [] {
    const rlimit small{100, 100};  // bytes; a water *.mol file has about 200
    setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + into + "/WATER.MOL: File too large"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".WATER"), std::string::npos) << "the final name, not the temporary's";
  EXPECT_TRUE(names_in(into).empty());
}

TEST(Program, DoubleDashEndsTheOptions) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  dir.write("-x.xyz", water_xyz);
  Ran r = molconv({"--into", into, "-x.xyz"}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown option -x.xyz"), std::string::npos) << r.err;
  r = molconv({"--into", into, "--", "-x.xyz", "--force"}, dir.path);
  EXPECT_EQ(r.status, 1) << "--force after -- is a file";
  EXPECT_NE(r.err.find("--force: no such file"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "X.MOL  3 atoms, 2 bonds\nX.DAT  3 atoms, 2 bonds\n");
}

// ---- limits of each reading ----

// An alkane of `carbons` atoms as SMILES: its 3-D build takes memory and,
// for a few hundred carbons, seconds.
std::string alkane(int carbons) { return std::string(size_t(carbons), 'C') + "\n"; }

TEST(Program, AFilePastTheMemoryOrTimeLimitIsNamedAndSkipped) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string water = dir.write("water.xyz", water_xyz);
  struct Case {
    std::vector<std::string> limit;
    std::string file, message;
  };
  const Case cases[] = {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator ends the process on a refused allocation
    // instead of throwing: the reader breaks down.
    {{"--max-memory", "40M"}, "c200.smi", "c200.smi: Open Babel's reader broke down"},
#else
    {{"--max-memory", "40M"}, "c200.smi", "c200.smi: passed the memory limit of 40 MB"},
#endif
    {{"--timeout", "0.1"}, "c300.smi", "c300.smi: passed the time limit of 0.1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir.write(c.file, alkane(std::stoi(c.file.substr(1))));
    std::vector<std::string> args = {file, water, "--into", into, "--force", "--to", "mol"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    const auto start = std::chrono::steady_clock::now();
    const Ran r = molconv(args, dir.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "WATER.MOL  3 atoms, 2 bonds\n") << "the next file is converted";
    EXPECT_EQ(names_in(into), (std::set<std::string>{"WATER.MOL"}));
  }
}

TEST(Program, LimitsTakeSizesAndSecondsAndRefuseOthers) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string water = dir.write("water.xyz", water_xyz);
  struct Case {
    const char *option, *value;
    int status;
  };
  const Case cases[] = {{"--max-memory", "2G", 0},   {"--max-memory", "300", 0},
                        {"--max-memory", "800M", 0}, {"--max-memory", "0", 0},
                        {"--max-memory", "lots", 2}, {"--max-memory", "5T", 2},
                        {"--timeout", "30", 0},      {"--timeout", "0", 0},
                        {"--timeout", "-1", 2},      {"--timeout", "1s", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const Ran r = molconv({water, "--into", into, "--force", c.option, c.value}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(std::string(c.option) + " takes"), std::string::npos) << r.err;
    }
  }
}

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testsupport::read_file(e.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      found.push_back(pid_t(std::stoi(name)));
  }
  return found;
}

// Gone, or a zombie no one has collected yet.
bool ended(pid_t pid) {
  const std::string stat = testsupport::read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

// However molconv ends while a file is read, by a kill or by a signal to it
// alone (as Ctrl+C in a terminal that signals the parent only), its reader
// ends with it.
TEST(Program, TheReaderEndsWithTheConverter) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string slow = dir.write("slow.smi", alkane(300));
  for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const Started run = start_molconv({slow, "--into", into}, dir.path);
    std::vector<pid_t> reader;
    for (int k = 0; k < 500 && reader.empty(); ++k) {
      usleep(10000);
      reader = children_of(run.pid);
    }
    ASSERT_EQ(reader.size(), 1u) << "the reader started";
    kill(run.pid, signal);
    int status = 0;
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    bool gone = false;
    for (int k = 0; k < 200 && !gone; ++k) {
      gone = ended(reader[0]);
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "reader " << reader[0] << " still runs";
    if (!gone) kill(reader[0], SIGKILL);
    close(run.out);
    close(run.err);
  }
  EXPECT_TRUE(names_in(into).empty());
}

// Whether the process `pid` has Open Babel's plugins (its formats) mapped.
bool maps_plugins(pid_t pid) {
  std::istringstream maps(testsupport::read_file("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);)
    if (line.find("/openbabel/") != std::string::npos &&
        line.find("format.so") != std::string::npos)
      return true;
  return false;
}

// The library is loaded in the reader; the converter itself stays without
// it (smaller, and quick to fork).
TEST(Program, TheLibraryIsLoadedInTheReaderOnly) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string slow = dir.write("slow.smi", alkane(300));
  const Started run = start_molconv({slow, "--into", into}, dir.path);
  bool loaded = false;
  for (int k = 0; k < 500 && !loaded; ++k) {
    usleep(10000);
    for (const pid_t reader : children_of(run.pid)) loaded = loaded || maps_plugins(reader);
  }
  EXPECT_TRUE(loaded) << "the reader reads with the library";
  EXPECT_FALSE(maps_plugins(run.pid));
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  close(run.out);
  close(run.err);
}

// Each file appears in the folder once, whole, under its final name: no
// hidden name comes and goes for a program watching the folder (the
// viewer's list of files), also where a name was taken and the next is
// tried. (Replacing a file takes a hidden name for the new one.)
TEST(Program, FilesAppearOnlyUnderTheirFinalNames) {
  pc::testing::TempDir dir;
  const std::string into = dir.mkdir("home");
  const std::string sdf = dir.write("two.sdf", two_sdf);
  const std::string copy = dir.write("copy.sdf", two_sdf);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, into.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  const std::vector<std::vector<std::string>> runs = {
      {sdf, "--into", into},
      {copy, "--into", into},
      {sdf, "--force", "--name", "x", "--into", into}};
  for (const auto& args : runs) EXPECT_EQ(molconv(args, dir.path).status, 0);
  std::multiset<std::string> appeared;
  alignas(inotify_event) char buf[8192];
  for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0) appeared.insert(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  const std::multiset<std::string> want = {
      "ETHYNE.MOL",   "ETHYNE.DAT",   "HYDROGEN.MOL", "HYDROGEN.DAT", "ETHYNE2.MOL", "ETHYNE2.DAT",
      "HYDROGE2.MOL", "HYDROGE2.DAT", "X.MOL",        "X.DAT",        "X2.MOL",      "X2.DAT"};
  EXPECT_EQ(appeared, want);
  EXPECT_EQ(names_in(into).size(), 12u);
}

// ---- the library's plugins ----

// The plugins a reader loaded, by file name: those the dynamic loader
// started from the library's plugin folder, as LD_DEBUG=files tells.
std::set<std::string> plugins_started(const std::string& loader_log) {
  std::set<std::string> started;
  const std::string mark = "calling init: " + molconv::plugin_folder();
  for (const std::string& line : testsupport::lines_of(loader_log)) {
    const size_t at = line.find(mark);
    if (at != std::string::npos) started.insert(line.substr(at + mark.size()));
  }
  return started;
}

// The sample molecules' sources the converter reads, in name order.
std::vector<std::string> sample_sources() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(KALOSKOP_SOURCE_DIR "/data/molecules")) {
    const std::string ext = e.path().extension().string();
    if (ext == ".sdf" || ext == ".mol2" || ext == ".pdb" || ext == ".xyz" || ext == ".alc" ||
        ext == ".cif")
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A reader loads the files of the plugins its readings need, not all of
// the library's, and reads with them as with all of them: every sample and
// structure, crystals (their cells filled), a SMILES string built in 3-D
// (the builder's templates), refusals and errors, byte for byte.
TEST(Program, ReadsWithThePluginsItNeedsAsWithAllOfThem) {
  pc::testing::TempDir dir;
  std::vector<std::string> files = sample_sources();
  for (const char* name : {"1519159-azathioprine.cif", "2013551-mgi2.cif", "1ajj.pqr", "aaqaa.gro",
                           "1lcd-2models.pdb", "dibenzenechromium.xyz"})
    files.push_back(std::string(KALOSKOP_SOURCE_DIR "/tests/tools/data/") + name);
  // (Retinol's build is the same in every run; some others' are not.)
  files.push_back(
      dir.write("retinol.smi", "CC1=C(C(CCC1)(C)C)/C=C/C(=C/C=C/C(=C/CO)/C)/C retinol\n"));
  files.push_back(dir.write("broken.sdf", "not a molecule\n"));
  files.push_back(dir.write("unknown.qqq", "?\n"));
  ASSERT_GE(files.size(), 25u);

  struct Run {
    Ran ran;
    std::string into;
  };
  const auto convert = [&](const std::string& name, const char* plugins) {
    Run run;
    run.into = dir.mkdir(name);
    std::vector<std::string> args = files;
    args.insert(args.end(), {"--unit-cell", "--into", run.into});
    run.ran = molconv(args, dir.path, [plugins] {
      if (plugins != nullptr) setenv("BABEL_LIBDIR", plugins, 1);
    });
    return run;
  };
  // With BABEL_LIBDIR the library loads every plugin, as it always did.
  const std::string folder = molconv::plugin_folder();
  ASSERT_FALSE(folder.empty());
  const Run some = convert("some", nullptr), all = convert("all", folder.c_str());
  EXPECT_EQ(some.ran.status, 1) << "the broken and the unknown file";
  EXPECT_EQ(some.ran.status, all.ran.status);
  EXPECT_EQ(some.ran.out, all.ran.out);
  EXPECT_EQ(some.ran.err, all.ran.err);
  EXPECT_NE(some.ran.err.find("unknown.qqq: the name does not tell the format"), std::string::npos)
      << some.ran.err;
  const std::set<std::string> names = names_in(some.into);
  EXPECT_GE(names.size(), 40u);
  EXPECT_EQ(names, names_in(all.into));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::read_file(some.into + "/" + name),
              testsupport::read_file(all.into + "/" + name));
  }
}

// A crystal file's cell with its operators (one a line, quoted) or its
// space group's name, and a water molecule in general position.
std::string water_crystal(const std::string& symmetry) {
  return "data_water\n_cell_length_a 7.1\n_cell_length_b 5.3\n_cell_length_c 9.2\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 103.5\n_cell_angle_gamma 90\n" +
         symmetry +
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
         "_atom_site_fract_y\n_atom_site_fract_z\nO1 O 0.1 0.2 0.3\nH1 H 0.16 0.31 0.33\n"
         "H2 H 0.03 0.25 0.21\n";
}

std::string operators(const std::vector<const char*>& list) {
  std::string loop = "loop_\n_symmetry_equiv_pos_as_xyz\n";
  for (const char* op : list) loop += std::string("'") + op + "'\n";
  return loop;
}

// The library loads its table of space groups (a tenth of a second) only
// where a reading gives a cell its group, not for every file that may
// hold a cell. Each file reads the same with the table loaded before it
// (by a crystal read first) as in a reader of its own: every sample and
// test file with a cell, crystals that name their group only, list their
// operators only (in two orders) or give neither, and broken ones, with and
// without --unit-cell, messages and files byte for byte; a broken file has
// its message, the file after it is read, nothing hangs.
TEST(Program, ReadsEachFileAsWithTheTableOfSpaceGroupsLoadedBefore) {
  pc::testing::TempDir dir;
  const std::string salt =
      testsupport::read_file(KALOSKOP_SOURCE_DIR "/data/molecules/rock-salt.cif");
  ASSERT_NE(salt.find("_symmetry_space_group_name_H-M"), std::string::npos);
  ASSERT_EQ(salt.find("_symmetry_equiv_pos"), std::string::npos) << "a group named only";
  const std::string cell_head = salt.substr(0, salt.find("_symmetry"));
  const std::string sites = salt.substr(salt.find("loop_"));
  const std::vector<const char*> p21c = {"x, y, z", "-x, y+1/2, -z+1/2", "-x, -y, -z",
                                         "x, -y+1/2, z+1/2"};
  struct Made {
    const char* name;
    std::string text;
    const char* message;  // what its messages say, if broken
  };
  const std::vector<Made> made = {
      {"ops-listed.cif", water_crystal(operators(p21c)), nullptr},
      {"ops-reordered.cif", water_crystal(operators({p21c[3], p21c[2], p21c[1], p21c[0]})),
       nullptr},
      {"group-named.cif", water_crystal("_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"), nullptr},
      {"no-symmetry.cif", cell_head + sites, "none made by symmetry"},
      // A centre of symmetry off the origin, a setting the library's table
      // does not hold.
      {"shifted-centre.cif", water_crystal(operators({"x, y, z", "-x+1/2, -y, -z"})),
       "none made by symmetry"},
      {"unknown-group.cif", cell_head + "_symmetry_space_group_name_H-M 'Q 9 9'\n" + sites,
       "none made by symmetry"},
      {"not-a-group.cif", cell_head + operators({"x,y,z", "x+1/3,y,z"}) + sites,
       "none made by symmetry"},
      {"cut-short.cif", salt.substr(0, salt.size() / 2), "no molecule read as cif"},
      {"open-quote.cif", cell_head + "_chemical_name_common 'never closed\n" + sites,
       "no molecule read as cif"},
      {"open-text.cif", ";\nnever closed\n", "no molecule read as cif"},
      {"empty-block.cif", "data_x\n", "no molecule read as cif"},
      {"shelx.res",
       "TITL water\nCELL 0.71073 7.1 5.3 9.2 90 103.5 90\nLATT 1\nSYMM -X, 1/2+Y, 1/2-Z\n"
       "SFAC O H\nUNIT 4 8\nFVAR 1.0\nO1 1 0.1 0.2 0.3 11.0 0.05\nH1 2 0.16 0.31 0.33 11.0 "
       "0.05\nH2 2 0.03 0.25 0.21 11.0 0.05\nHKLF 4\nEND\n",
       nullptr},
  };
  std::vector<std::string> files = sample_sources();
  ASSERT_EQ(files.size(), 17u);
  for (const char* name : {"1519159-azathioprine.cif", "2013551-mgi2.cif", "4cup-cut.cif",
                           "1a8o.pdb", "1lcd-2models.pdb", "aaqaa.gro"})
    files.push_back(std::string(KALOSKOP_SOURCE_DIR "/tests/tools/data/") + name);
  for (const Made& m : made) files.push_back(dir.write(m.name, m.text));
  const std::string first = dir.write("spacegroups-first.cif", salt);
  const std::string after = dir.write("after.xyz", water_xyz);

  struct Run {
    Started started;
    std::string into;
    Ran ran;
  };
  // Each file alone, then after the crystal; the water after both.
  std::vector<Run> runs;
  const std::vector<std::vector<std::string>> option_sets = {{}, {"--unit-cell"}};
  for (size_t o = 0; o < option_sets.size(); ++o)
    for (size_t f = 0; f < files.size(); ++f)
      for (int loaded = 0; loaded < 2; ++loaded) {
        Run run;
        run.into =
            dir.mkdir(std::to_string(o) + "-" + std::to_string(f) + "-" + std::to_string(loaded));
        std::vector<std::string> args;
        if (loaded) args.push_back(first);
        args.insert(args.end(), {files[f], after, "--timeout", "30", "--into", run.into});
        args.insert(args.end(), option_sets[o].begin(), option_sets[o].end());
        run.started = start_molconv(args, dir.path);
        runs.push_back(run);
        // At most eight at a time.
        if (runs.size() > 8) runs[runs.size() - 9].ran = finish(runs[runs.size() - 9].started);
      }
  for (size_t k = runs.size() > 8 ? runs.size() - 8 : 0; k < runs.size(); ++k)
    runs[k].ran = finish(runs[k].started);
  // Each's messages and files, the crystal read first taken out.
  const auto without_first = [&](const std::string& text) {
    std::string kept;
    for (const std::string& line : testsupport::lines_of(text))
      if (line.find(first) == std::string::npos && line.rfind("SPACEGRO.", 0) != 0)
        kept += line + "\n";
    return kept;
  };
  for (size_t o = 0; o < option_sets.size(); ++o)
    for (size_t f = 0; f < files.size(); ++f) {
      const Run& alone = runs[(o * files.size() + f) * 2];
      const Run& loaded = runs[(o * files.size() + f) * 2 + 1];
      SCOPED_TRACE(files[f] + (o ? " --unit-cell" : ""));
      EXPECT_EQ(alone.ran.status, loaded.ran.status);
      EXPECT_EQ(without_first(alone.ran.out), without_first(loaded.ran.out));
      EXPECT_EQ(without_first(alone.ran.err), without_first(loaded.ran.err));
      EXPECT_EQ(alone.ran.err.find("time limit"), std::string::npos) << alone.ran.err;
      std::set<std::string> names = names_in(loaded.into);
      EXPECT_EQ(names.erase("SPACEGRO.MOL") + names.erase("SPACEGRO.DAT"), 2u);
      EXPECT_EQ(names, names_in(alone.into));
      EXPECT_TRUE(names.count("AFTER.MOL")) << "the file after it is read";
      for (const std::string& name : names)
        EXPECT_EQ(testsupport::read_file(alone.into + "/" + name),
                  testsupport::read_file(loaded.into + "/" + name))
            << name;
      const size_t k = f + made.size() - files.size();
      if (f + made.size() >= files.size() && made[k].message != nullptr) {
        EXPECT_NE(alone.ran.err.find(files[f] + ": "), std::string::npos) << alone.ran.err;
        EXPECT_NE(alone.ran.err.find(made[k].message), std::string::npos) << alone.ran.err;
      }
    }
  // The cell's atoms do not follow the order in which the file lists its
  // operators: the library gives the group's own.
  const size_t listed = files.size() - made.size();
  const std::string in_order = testsupport::read_file(runs[listed * 2].into + "/OPSLISTE.MOL");
  EXPECT_EQ(mol_atoms(runs[listed * 2].into + "/OPSLISTE.MOL"), 12);
  EXPECT_EQ(in_order, testsupport::read_file(runs[(listed + 1) * 2].into + "/OPSREORD.MOL"));
  EXPECT_EQ(in_order, testsupport::read_file(runs[(listed + 2) * 2].into + "/GROUPNAM.MOL"));
}

TEST(Program, LoadsOnlyThePluginsOfTheFormatsItReads) {
  pc::testing::TempDir dir;
  const std::string sdf = dir.write("two.sdf", two_sdf);
  const std::string xyz = dir.write("water.xyz", water_xyz);
  const std::string into = dir.mkdir("home");
  const auto started = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--force", "--into", into});
    const Ran r = molconv(all, dir.path, [] { setenv("LD_DEBUG", "files", 1); });
    return plugins_started(r.err);
  };
  // The SMILES format comes with any: the 3-D builder needs it.
  EXPECT_EQ(started({sdf}), (std::set<std::string>{"smilesformat.so", "mdlformat.so"}));
  EXPECT_EQ(started({sdf, xyz, sdf}),
            (std::set<std::string>{"smilesformat.so", "mdlformat.so", "xyzformat.so"}))
      << "each once";
  EXPECT_EQ(started({"--smiles", "CCO"}),
            (std::set<std::string>{"smilesformat.so", "plugin_forcefields.so"}));
  // A format it knows no file for: every plugin, as the library loads them.
  const std::set<std::string> every = started({"-i", "hin", xyz});
  EXPECT_GT(every.size(), 50u);
  EXPECT_TRUE(every.count("hinformat.so"));
  for (const auto& [id, files] : molconv::known_plugins()) {
    std::istringstream names(files);
    for (std::string file; names >> file;) EXPECT_TRUE(every.count(file + ".so")) << id;
  }
}

}  // namespace
