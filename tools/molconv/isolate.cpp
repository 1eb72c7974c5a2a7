// Reading in a child process: some of Open Babel's readers fault on
// damaged files. In a child, such a fault becomes a message about that one
// file instead of the end of the converter.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "convert.h"

namespace molconv {

namespace {

// The child's answer, as length-prefixed strings and numbers.
void put(std::string& out, const std::string& s) { out += std::to_string(s.size()) + ':' + s; }
void put(std::string& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  put(out, std::string(buf));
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
  double real() { return std::strtod(text().c_str(), nullptr); }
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

}  // namespace

bool read_apart(const std::function<bool(std::vector<Converted>&, std::string&)>& work,
                std::vector<Converted>& molecules, std::string& error) {
  molecules.clear();
  int fds[2];
  if (pipe(fds) != 0) return work(molecules, error);
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return work(molecules, error);
  }
  if (pid == 0) {
    close(fds[0]);
    std::vector<Converted> read;
    std::string why;
    bool ok = false;
    try {
      ok = work(read, why);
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
    _exit(0);
  }
  close(fds[1]);
  std::string answer;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    error = std::string("Open Babel's reader broke down on it (") + strsignal(WTERMSIG(status)) +
            "); nothing is written for it";
    return false;
  }
  bool ok = false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(answer, ok, error, molecules)) {
    molecules.clear();
    error = "Open Babel's reader broke down on it; nothing is written for it";
    return false;
  }
  return ok;
}

}  // namespace molconv
