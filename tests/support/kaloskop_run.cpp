/*
 * Runs a program in a child process inside a folder of its own and collects what it leaves behind.
 * run_kaloskop fills a home folder, applies the run's removals and then its files, builds
 * environment and arguments, forks, and waits under a time limit; the output comes back through
 * two files in the run's folder. The returned RunResult carries the paths that shot_text,
 * shot_attr and shot_png read from afterwards. The folders stand in one shared, locked list and
 * are deleted at normal process exit.
 */
#include "tests/support/kaloskop_run.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Every run's private folder, removed when the test process ends (the
// results stay readable for the whole test binary's life).
struct RunFolders {
  std::mutex lock;
  std::vector<std::string> paths;
  ~RunFolders() {
    std::error_code ec;
    for (const std::string& p : paths) fs::remove_all(p, ec);
  }
};

RunFolders& run_folders() {
  static RunFolders folders;
  return folders;
}

// A fresh folder /tmp/ksXXXXXX: its name is a valid 8.3 name, so the
// program's DOS paths under it need no aliases.
std::string make_run_folder() {
  // mkdtemp writes over the six X's in place, so the name needs a writable array.
  char name[] = "/tmp/ksXXXXXX";
  if (mkdtemp(name) == nullptr) return {};
  std::lock_guard<std::mutex> guard(run_folders().lock);
  run_folders().paths.emplace_back(name);
  return name;
}

bool write_file(const std::string& path, const std::string& content) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << content;
  return bool(out);
}

// The child's environment: ours without any KALOSKOP_* or VESA setting (so
// the caller's shell cannot change a test), then the run's own.
std::vector<std::string> child_environment(const RunOptions& options, const std::string& script,
                                           const std::string& shots) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("KALOSKOP_") || entry.starts_with("VESA=")) continue;
    // A variable the run sets is not inherited as well: the first would count.
    if (options.env.count(std::string(entry.substr(0, entry.find('='))))) continue;
    env.emplace_back(entry);
  }
  // Defaults go into a map first, so that an entry of options.env replaces one: KALOSKOP_DISPLAY
  // set by a test wins over "headless".
  std::map<std::string, std::string> own = {
      {"KALOSKOP_DISPLAY", "headless"},
      {"KALOSKOP_SCRIPT", script},
      {"KALOSKOP_SHOTS", shots},
  };
  for (const auto& [name, value] : options.env) own[name] = value;
  for (const auto& [name, value] : own) env.push_back(name + "=" + value);
  return env;
}

// Polls every 5 ms. An exit code is 0 to 255, so -1 can stand for a timeout, a failed waitpid or
// death by signal without a clash.
int wait_with_timeout(pid_t pid, int timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int raw = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped; without it a zombie would stay as long as the
      // test process.
      waitpid(pid, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

// A file that cannot be opened gives an empty string, so a run that wrote nothing and one that
// never made the file look alike here.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string command_output(const std::string& command) {
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return text;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

RunResult run_kaloskop(const RunOptions& options) {
  RunResult result;
  const std::string root = make_run_folder();
  if (root.empty()) {
    result.err = "cannot make a temporary folder";
    return result;
  }
  // A given home is used as it lies, without copying; the shots still go to this run's fresh
  // folder, so two runs in one home do not mix theirs.
  result.home = options.home.empty() ? root + "/home" : options.home;
  result.shots = root + "/shots";
  std::error_code ec;
  fs::create_directories(result.shots, ec);
  fs::create_directories(result.home, ec);
  const std::string binary = result.home + "/kaloskop";
  if (options.home.empty()) {
    for (const fs::directory_entry& entry : fs::directory_iterator(KALOSKOP_HOME_DIR, ec)) {
      if (entry.path().filename() == "kaloskop") continue;
      fs::copy(entry.path(), fs::path(result.home) / entry.path().filename(),
               fs::copy_options::recursive, ec);
    }
    // The program's home is where the binary lies, so it runs from the copy.
    // A hard link holds no open file that another thread's fork could inherit
    // (which would make the exec fail as "text file busy").
    fs::create_hard_link(KALOSKOP_BINARY, binary, ec);
    // A hard link cannot cross file systems; then a copy has to do. copy_file clears ec when it
    // succeeds, so the check below judges the copy.
    if (ec) fs::copy_file(KALOSKOP_BINARY, binary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      result.err = std::string("cannot copy ") + KALOSKOP_BINARY + ": " + ec.message();
      return result;
    }
  }
  // Removals come before files, so a name in both ends up with the new content.
  for (const std::string& name : options.remove) fs::remove_all(result.home + "/" + name, ec);
  for (const auto& [name, content] : options.files) write_file(result.home + "/" + name, content);

  const std::string script = root + "/script.txt";
  write_file(script, options.script);
  const std::string out_path = root + "/stdout.txt";
  const std::string err_path = root + "/stderr.txt";

  // These strings and pointer lists are built before the fork, because the child may not allocate.
  // envp and argv only point into env, binary and options, which must stay unchanged until the
  // exec.
  const std::vector<std::string> env = child_environment(options, script, result.shots);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    result.err = "cannot start the program";
    return result;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 127 reaches the caller as result.status, the value a shell also gives for a command it
    // cannot find.
    if (in < 0 || out < 0 || err < 0 || chdir(result.home.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Set after both output files are opened, yet it counts for them too. A write past the limit
    // raises SIGXFSZ; if the program leaves that signal alone it dies, and status is -1.
    if (options.file_size_limit != 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // A copied binary may still be open for writing in a sibling child for a
    // moment; such an exec fails with ETXTBSY and succeeds a little later.
    for (int attempt = 0; attempt < 100; ++attempt) {
      execve(binary.c_str(), argv.data(), envp.data());
      if (errno != ETXTBSY) break;
      const timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    // _exit, not exit: static destructors run in the child would delete the folders the parent is
    // still using.
    _exit(127);
  }
  result.status = wait_with_timeout(pid, options.timeout_s);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

std::vector<std::string> shot_text(const RunResult& r, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(r.shots + "/" + name + ".txt"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two hex digits make one byte: "1F07" gives 0x1F and 0x07, and from the first bg reads 1 and fg
// 15. An odd digit at the end is dropped.
std::vector<std::vector<uint8_t>> shot_attr(const RunResult& r, const std::string& name) {
  std::vector<std::vector<uint8_t>> rows;
  std::istringstream in(read_file(r.shots + "/" + name + ".attr"));
  for (std::string line; std::getline(in, line);) {
    std::vector<uint8_t> row;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      row.push_back(uint8_t(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16)));
    }
    rows.push_back(row);
  }
  return rows;
}

bool read_png(const std::string& path, Image& image) {
  image = Image{};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  // Declared before setjmp, so that a jump back skips no destructor of it.
  std::vector<png_bytep> rows;
  // libpng reports an error by jumping back here with a nonzero value; the cleanup for failures
  // after this point is in this branch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    image = Image{};
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Whatever the file holds, read it as 8-bit RGB.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Must follow the conversions: only now does the row size in info describe the converted rows.
  png_read_update_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  // The row pointers below allow three bytes a pixel; a wider row would be written past its place
  // in rgb, so any other size goes to the error branch.
  if (png_get_rowbytes(png, info) != size_t(width) * 3) longjmp(png_jmpbuf(png), 1);
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * height * 3);
  rows.resize(height);
  // libpng writes straight into rgb: at width 640, row 2 starts at byte 3840. rgb must not be
  // resized before the read is done.
  for (int y = 0; y < height; ++y) rows[y] = &image.rgb[size_t(y) * width * 3];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

bool shot_png(const RunResult& r, const std::string& name, Image& image) {
  return read_png(r.shots + "/" + name + ".png", image);
}

// Reads the built home, not a run's copy. The match heeds case, and a name that is nothing but the
// extension is left out.
std::vector<std::string> home_files(const std::string& ext) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(KALOSKOP_HOME_DIR)) {
    const std::string n = e.path().filename().string();
    if (n.size() > ext.size() && n.substr(n.size() - ext.size()) == ext) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
