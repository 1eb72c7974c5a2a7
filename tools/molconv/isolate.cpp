// Reading in a child process: some of Open Babel's readers fault on
// damaged files, and some take memory or time without end. In a child with
// limits, such a fault becomes a message about that one file instead of the
// end of the converter.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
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

// The child's answer: numbers as their 8 bytes (both sides are this one
// program), strings as their length and bytes.
void put(std::string& out, uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }
void put(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put(std::string& out, const std::string& s) {
  put(out, uint64_t(s.size()));
  out += s;
}

struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;
  // The next `n` bytes, or null (and not ok) past the end.
  const char* take(size_t n) {
    if (!ok || n > in.size() - at) return ok = false, nullptr;
    const char* p = in.data() + at;
    at += n;
    return p;
  }
  uint64_t number() {
    uint64_t n = 0;
    if (const char* p = take(sizeof n)) std::memcpy(&n, p, sizeof n);
    return n;
  }
  double real() {
    double v = 0;
    if (const char* p = take(sizeof v)) std::memcpy(&v, p, sizeof v);
    return v;
  }
  std::string text() {
    const uint64_t n = number();
    if (n > in.size()) return ok = false, "";
    const char* p = take(size_t(n));
    return p != nullptr ? std::string(p, size_t(n)) : std::string();
  }
  size_t count(size_t most) {
    const uint64_t n = number();
    if (n > most) ok = false;
    return ok ? size_t(n) : 0;
  }
};

std::string encode(bool ok, const std::string& error, const std::vector<Converted>& molecules) {
  std::string out;
  put(out, uint64_t(ok));
  put(out, error);
  put(out, uint64_t(molecules.size()));
  for (const Converted& c : molecules) {
    put(out, c.title);
    put(out, c.refusal);
    put(out, uint64_t(c.warnings.size()));
    for (const std::string& w : c.warnings) put(out, w);
    put(out, uint64_t(c.molecule.atoms.size()));
    for (const Atom& a : c.molecule.atoms) {
      put(out, a.type);
      put(out, a.symbol);
      put(out, a.x), put(out, a.y), put(out, a.z);
    }
    put(out, uint64_t(c.molecule.bonds.size()));
    for (const Bond& b : c.molecule.bonds) {
      put(out, uint64_t(b.a)), put(out, uint64_t(b.b));
      put(out, b.kind);
    }
  }
  return out;
}

bool decode(const std::string& in, bool& ok, std::string& error,
            std::vector<Converted>& molecules) {
  Reader r{in};
  ok = r.count(1) == 1;
  error = r.text();
  const size_t n = r.count(in.size());
  for (size_t k = 0; k < n && r.ok; ++k) {
    Converted c;
    c.title = r.text();
    c.refusal = r.text();
    const size_t warnings = r.count(in.size());
    for (size_t i = 0; i < warnings && r.ok; ++i) c.warnings.push_back(r.text());
    const size_t atoms = r.count(size_t(max_atoms));
    c.molecule.atoms.reserve(atoms);
    for (size_t i = 0; i < atoms && r.ok; ++i) {
      Atom a;
      a.type = r.text();
      a.symbol = r.text();
      a.x = r.real(), a.y = r.real(), a.z = r.real();
      c.molecule.atoms.push_back(std::move(a));
    }
    const size_t bonds = r.count(size_t(max_bonds));
    c.molecule.bonds.reserve(bonds);
    for (size_t i = 0; i < bonds && r.ok; ++i) {
      Bond b;
      b.a = int(r.count(atoms));
      b.b = int(r.count(atoms));
      b.kind = r.text();
      c.molecule.bonds.push_back(std::move(b));
    }
    molecules.push_back(std::move(c));
  }
  return r.ok && r.at == in.size();
}

// The child's status when an allocation failed: the memory limit.
constexpr int out_of_memory = 87;

// A reader grown this far past its start (the allocator keeps some of what
// each reading freed) ends after its answer and the next reading gets a new
// one, so that what it holds neither piles up nor widens the memory limit.
constexpr size_t most_growth = size_t(256) << 20;

ReaderLimits reader_limits;
std::atomic<pid_t> reader{0};  // the live child, if any
std::vector<pid_t> ending;     // children done, perhaps not yet ended
bool serving = false;          // this process is a reader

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

// Whole buffers through the socket; false when the other side is gone.
bool send_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = send(fd, p + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool receive_all(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A request: which reading, and the memory it may add.
struct Request {
  uint64_t k = 0, memory = 0;
};
// An answer's head, before its encoded text.
struct Head {
  uint64_t size = 0;
  uint64_t retiring = 0;  // the child ends after this answer
};

// The child's life: a reading for each request until the caller closes its
// side. Never returns.
[[noreturn]] void serve(const Readers::Work& work, int fd) {
  serving = true;
  // This process reads many files: the plugins they need, not all.
  plugins_as_needed();
  // An allocation refused: the memory limit, whoever would catch it.
  std::set_new_handler([] { _exit(out_of_memory); });
  rlimit given{};
  if (getrlimit(RLIMIT_DATA, &given) != 0) given = {RLIM_INFINITY, RLIM_INFINITY};
  const size_t start = data_size();
  for (Request q; receive_all(fd, &q, sizeof q);) {
    // What this reading may take beyond what the process holds now (its
    // share of the converter's own, what earlier readings left, or a
    // sanitizer's reservations).
    rlimit memory = given;
    if (q.memory > 0) memory.rlim_cur = std::min<rlim_t>(data_size() + q.memory, given.rlim_max);
    setrlimit(RLIMIT_DATA, &memory);
    std::vector<Converted> read;
    std::string why;
    bool ok = false;
    try {
      ok = work(size_t(q.k), read, why);
    } catch (const std::bad_alloc&) {
      _exit(out_of_memory);
    } catch (const std::exception& e) {
      why = std::string("Open Babel failed (") + e.what() + ")";
      ok = false;
    } catch (...) {
      // Never on into the caller's code, which this process shares.
      why = "Open Babel failed (an exception of its own kind)";
      ok = false;
    }
    const std::string answer = encode(ok, why, read);
    read.clear();
    read.shrink_to_fit();
    const Head head{answer.size(), data_size() > start + most_growth};
    if (!send_all(fd, &head, sizeof head) || !send_all(fd, answer.data(), answer.size())) _exit(1);
    if (head.retiring) _exit(0);
  }
  _exit(0);
}

// The child's end told as the reason its reading failed.
std::string breakdown(int status, const ReaderLimits& limits) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == out_of_memory)
    return "passed the memory limit of " + megabytes(limits.memory_bytes) +
           " (--max-memory) while reading; skipped, nothing is written for it";
  if (WIFSIGNALED(status))
    return std::string("Open Babel's reader broke down on it (") + strsignal(WTERMSIG(status)) +
           "); nothing is written for it";
  return "Open Babel's reader broke down on it; nothing is written for it";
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

bool Readers::start() {
  int sides[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sides) != 0) return false;
  std::cout.flush();
  std::cerr.flush();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(sides[0]);
    close(sides[1]);
    return false;
  }
  if (pid == 0) {
    close(sides[0]);
    // The reader ends with the converter, also when that is killed; it may
    // have ended before the request took hold.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    reader.store(0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    serve(work_, sides[1]);
  }
  close(sides[1]);
  socket_ = sides[0];
  pid_ = pid;
  reader.store(pid);
  return true;
}

void Readers::end() {
  if (pid_ == 0) return;
  // Its side closed, the child ends by itself: collected later, not waited
  // for here.
  close(socket_);
  reader.store(0);
  ending.push_back(pid_);
  pid_ = 0;
}

bool Readers::read(size_t k, std::vector<Converted>& molecules, std::string& error) {
  molecules.clear();
  // Within a reader, the reading is already apart.
  if (serving) return work_(k, molecules, error);
  collect_readers(false);
  // The library is loaded in the child as it reads, not here: a caller
  // without it forks a small process, and stays small itself.
  const ReaderLimits limits = reader_limits;
  const Request q{k, limits.memory_bytes};
  // A child left idle may have been ended from outside: a new one, once.
  bool sent = false;
  for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
    if (pid_ == 0 && !start()) return work_(k, molecules, error);  // no process to spare
    sent = send_all(socket_, &q, sizeof q);
    if (!sent) {
      close(socket_);
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      reader.store(0);
      pid_ = 0;
    }
  }
  if (!sent) {
    error = "Open Babel's reader could not be started; nothing is written for it";
    return false;
  }

  // The answer: its head, then its text, within the time limit.
  std::string answer;
  size_t wanted = sizeof(Head);
  Head head;
  char buf[65536];
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(
                         std::chrono::duration<double>(limits.seconds > 0 ? limits.seconds : 0));
  bool late = false, whole = false;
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
    pollfd p{socket_, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline is checked above
    const ssize_t n = ::read(socket_, buf, std::min(sizeof buf, wanted - answer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, size_t(n));
    if (answer.size() < wanted) continue;
    if (wanted == sizeof(Head)) {
      std::memcpy(&head, answer.data(), sizeof head);
      answer.clear();
      wanted = size_t(head.size);
      if (head.size > (uint64_t(1) << 40)) break;
      if (wanted > 0) continue;
    }
    whole = true;
    break;
  }
  if (whole) {
    bool ok = false;
    std::string why;
    if (decode(answer, ok, why, molecules)) {
      if (head.retiring) end();
      error = why;
      return ok;
    }
    molecules.clear();
  }
  // Late, ended, or an answer that does not read back: this child is done.
  close(socket_);
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reader.store(0);
  pid_ = 0;
  if (late) {
    error = "passed the time limit of " + amount(limits.seconds) +
            " s (--timeout) while reading; skipped, nothing is written for it";
    return false;
  }
  error = breakdown(status, limits);
  return false;
}

bool read_apart(const std::function<bool(std::vector<Converted>&, std::string&)>& work,
                std::vector<Converted>& molecules, std::string& error,
                const std::function<void()>& shared) {
  if (serving) {
    molecules.clear();
    return work(molecules, error);
  }
  // Open Babel's plugins and tables are loaded here once, not again in the
  // child of each such reading.
  prepare_library();
  if (shared) shared();
  Readers once(
      [&](size_t, std::vector<Converted>& read, std::string& why) { return work(read, why); });
  return once.read(0, molecules, error);
}

}  // namespace molconv
