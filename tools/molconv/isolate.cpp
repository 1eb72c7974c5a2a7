// Reading in a child process: some of Open Babel's readers fault on
// damaged files, and some take memory or time without end. In a child with
// limits, such a fault becomes a message about that one file instead of the
// end of the converter.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "convert.h"
#include "library.h"

namespace molconv {

namespace {

// The child's answer, as length-prefixed strings and numbers.
void put(std::string& out, const std::string& s) { out += std::to_string(s.size()) + ':' + s; }
// The shortest text that reads back as the same number.
void put(std::string& out, double v) {
  char buf[40];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  put(out, std::string(buf, r.ptr));
}
void put(std::string& out, size_t n) { put(out, std::to_string(n)); }

struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;
  std::string text() {
    const size_t colon = in.find(':', at);
    if (!ok || colon == std::string::npos || colon - at > 12) return ok = false, "";
    const unsigned long long n = std::strtoull(in.c_str() + at, nullptr, 10);
    if (n > in.size() - colon - 1) return ok = false, "";
    std::string s = in.substr(colon + 1, size_t(n));
    at = colon + 1 + size_t(n);
    return s;
  }
  double real() {
    const std::string t = text();
    double v = 0;
    if (std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc()) ok = false;
    return v;
  }
  size_t count(size_t most) {
    const unsigned long long n = std::strtoull(text().c_str(), nullptr, 10);
    if (n > most) ok = false;
    return ok ? size_t(n) : 0;
  }
};

std::string encode(bool ok, const std::string& error, const std::vector<Converted>& molecules) {
  std::string out;
  put(out, std::string(ok ? "1" : "0"));
  put(out, error);
  put(out, molecules.size());
  for (const Converted& c : molecules) {
    put(out, c.title);
    put(out, c.refusal);
    put(out, c.warnings.size());
    for (const std::string& w : c.warnings) put(out, w);
    put(out, c.molecule.atoms.size());
    for (const Atom& a : c.molecule.atoms) {
      put(out, a.type);
      put(out, a.symbol);
      put(out, a.x), put(out, a.y), put(out, a.z);
    }
    put(out, c.molecule.bonds.size());
    for (const Bond& b : c.molecule.bonds) {
      put(out, size_t(b.a)), put(out, size_t(b.b));
      put(out, b.kind);
    }
  }
  return out;
}

bool decode(const std::string& in, bool& ok, std::string& error,
            std::vector<Converted>& molecules) {
  Reader r{in};
  ok = r.text() == "1";
  error = r.text();
  const size_t n = r.count(in.size());
  for (size_t k = 0; k < n && r.ok; ++k) {
    Converted c;
    c.title = r.text();
    c.refusal = r.text();
    const size_t warnings = r.count(in.size());
    for (size_t i = 0; i < warnings && r.ok; ++i) c.warnings.push_back(r.text());
    const size_t atoms = r.count(size_t(max_atoms));
    for (size_t i = 0; i < atoms && r.ok; ++i) {
      Atom a;
      a.type = r.text();
      a.symbol = r.text();
      a.x = r.real(), a.y = r.real(), a.z = r.real();
      c.molecule.atoms.push_back(a);
    }
    const size_t bonds = r.count(size_t(max_bonds));
    for (size_t i = 0; i < bonds && r.ok; ++i) {
      Bond b;
      b.a = int(r.count(atoms));
      b.b = int(r.count(atoms));
      b.kind = r.text();
      c.molecule.bonds.push_back(b);
    }
    molecules.push_back(std::move(c));
  }
  return r.ok && r.at == in.size();
}

// The child's status when an allocation failed: the memory limit.
constexpr int out_of_memory = 87;

ReaderLimits reader_limits;
std::atomic<pid_t> reader{0};  // the child reading now
std::vector<pid_t> ending;     // children done, perhaps not yet ended

// The process's data (heap, private writable mappings) in bytes, as the
// data limit counts it; 0 when unknown.
size_t data_size() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmData: %llu kB", &kilobytes) == 1) break;
  std::fclose(status);
  return size_t(kilobytes) * 1024;
}

std::string amount(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string megabytes(size_t bytes) {
  if (bytes % (size_t(1) << 30) == 0) return amount(double(bytes >> 30)) + " GB";
  if (bytes < size_t(1) << 20) return amount(double(bytes) / double(1 << 10)) + " KB";
  return amount(double(bytes) / double(1 << 20)) + " MB";
}

}  // namespace

void set_reader_limits(const ReaderLimits& limits) { reader_limits = limits; }

void collect_readers(bool wait) {
  // Never many: one that takes long to end is waited for.
  if (ending.size() > 4) wait = true;
  std::vector<pid_t> left;
  for (const pid_t pid : ending) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) left.push_back(pid);
  }
  ending = left;
}

void stop_reader() {
  const pid_t pid = reader.load();
  if (pid > 0) kill(pid, SIGKILL);
}

bool read_apart(const std::function<bool(std::vector<Converted>&, std::string&)>& work,
                std::vector<Converted>& molecules, std::string& error) {
  molecules.clear();
  collect_readers(false);
  // Open Babel's plugins and tables are loaded here once, not again in
  // each file's child.
  prepare_library();
  const ReaderLimits limits = reader_limits;
  int fds[2];
  // Without a child (no process to spare), the reading happens here.
  if (pipe2(fds, O_CLOEXEC) != 0) return work(molecules, error);
  std::cout.flush();
  std::cerr.flush();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return work(molecules, error);
  }
  if (pid == 0) {
    close(fds[0]);
    // The reader ends with the converter, also when that is killed; it may
    // have ended before the request took hold.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (limits.memory_bytes > 0) {
      // What the reading may take beyond what the process holds already
      // (its share of the converter's own, or a sanitizer's reservations).
      const size_t limit = data_size() + limits.memory_bytes;
      const rlimit memory{limit, limit};
      setrlimit(RLIMIT_DATA, &memory);
    }
    // An allocation refused: the memory limit, whoever would catch it.
    std::set_new_handler([] { _exit(out_of_memory); });
    std::vector<Converted> read;
    std::string why;
    bool ok = false;
    try {
      ok = work(read, why);
    } catch (const std::bad_alloc&) {
      _exit(out_of_memory);
    } catch (const std::exception& e) {
      why = std::string("Open Babel failed (") + e.what() + ")";
      ok = false;
    }
    const std::string answer = encode(ok, why, read);
    for (size_t done = 0; done < answer.size();) {
      const ssize_t n = write(fds[1], answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(1);
      done += size_t(n);
    }
    // The answer is complete when the pipe closes: before the process's
    // own end, which takes its time with all the library mapped.
    close(fds[1]);
    _exit(0);
  }
  reader.store(pid);
  close(fds[1]);
  std::string answer;
  char buf[65536];
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(
                         std::chrono::duration<double>(limits.seconds > 0 ? limits.seconds : 0));
  bool late = false;
  for (;;) {
    int wait_ms = -1;
    if (limits.seconds > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) {
        late = true;
        break;
      }
      wait_ms = int(std::min<long long>(left, 1 << 30));
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline is checked above
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, size_t(n));
  }
  close(fds[0]);
  if (!late) {
    // A whole answer: the child has nothing left to do but end, and is
    // collected with the next reading instead of waited for here.
    bool ok = false;
    std::string why;
    if (decode(answer, ok, why, molecules)) {
      reader.store(0);
      ending.push_back(pid);
      error = why;
      return ok;
    }
    molecules.clear();
  }
  if (late) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  reader.store(0);
  if (late) {
    error = "passed the time limit of " + amount(limits.seconds) +
            " s (--timeout) while reading; skipped, nothing is written for it";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == out_of_memory) {
    error = "passed the memory limit of " + megabytes(limits.memory_bytes) +
            " (--max-memory) while reading; skipped, nothing is written for it";
    return false;
  }
  if (WIFSIGNALED(status)) {
    error = std::string("Open Babel's reader broke down on it (") + strsignal(WTERMSIG(status)) +
            "); nothing is written for it";
    return false;
  }
  error = "Open Babel's reader broke down on it; nothing is written for it";
  return false;
}

}  // namespace molconv
