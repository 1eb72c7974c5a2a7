// The files given, converted in a child process: the converter's library
// loads its plugins (about 13 MB) into whatever process converts, and the
// viewer would keep them for the rest of its run. The child sends each
// message line as it comes and then what was opened.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/desktop/opened.h"

namespace frontend::desktop {

namespace {

// Records on the pipe: a kind letter, the text's length, ':', the text.
void put(std::string& out, char kind, const std::string& text) {
  out += kind;
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

bool write_all(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

std::string encode(bool ok, const std::string& error, const Opened& o) {
  std::string out;
  put(out, 'o', ok ? "1" : "0");
  put(out, 'e', error);
  put(out, 'f', o.folder);
  put(out, 'm', o.first_mol);
  put(out, 'd', o.first_dat);
  put(out, 'g', std::to_string(o.files_given));
  put(out, 'n', std::to_string(o.files_opened));
  put(out, 'c', o.converted ? "1" : "0");
  for (const std::string& p : o.problems) put(out, 'p', p);
  put(out, 'z', "");
  return out;
}

// Reads records from `in` at `at`; false once no whole one is left.
bool next_record(const std::string& in, size_t& at, char& kind, std::string& text) {
  if (at >= in.size()) return false;
  const size_t colon = in.find(':', at);
  if (colon == std::string::npos || colon - at > 12) return false;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(in.c_str() + at + 1, &end, 10);
  if (end != in.c_str() + colon || n > in.size() - colon - 1) return false;
  kind = in[at];
  text = in.substr(colon + 1, size_t(n));
  at = colon + 1 + size_t(n);
  return true;
}

int number(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

bool open_files_apart(const std::vector<std::string>& paths, const std::string& cache_root,
                      Opened& opened, const MessageSink& message, std::string& error,
                      const ConvertChoices& choices) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return open_files(paths, cache_root, opened, message, error, choices);
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return open_files(paths, cache_root, opened, message, error, choices);
  }
  if (pid == 0) {
    close(fds[0]);
    // It converts for its parent only.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    const int out = fds[1];
    Opened mine;
    std::string why;
    const MessageSink send = [out](const std::string& line) {
      std::string record;
      put(record, 'l', line);
      write_all(out, record);
    };
    const bool ok = open_files(paths, cache_root, mine, send, why, choices);
    write_all(out, encode(ok, why, mine));
    std::fflush(nullptr);
    // Without the library's exit-time teardown, which has nothing to save.
    _exit(0);
  }
  close(fds[1]);
  opened = Opened{};
  std::string in;
  size_t at = 0;
  bool ok = false, complete = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.append(buffer, size_t(n));
    char kind = 0;
    std::string text;
    for (size_t from = at; next_record(in, from, kind, text); at = from) {
      switch (kind) {
        case 'l': message(text); break;
        case 'o': ok = text == "1"; break;
        case 'e': error = text; break;
        case 'f': opened.folder = text; break;
        case 'm': opened.first_mol = text; break;
        case 'd': opened.first_dat = text; break;
        case 'g': opened.files_given = number(text); break;
        case 'n': opened.files_opened = number(text); break;
        case 'c': opened.converted = text == "1"; break;
        case 'p': opened.problems.push_back(text); break;
        case 'z': complete = true; break;
        default: break;
      }
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete) {
    // The child broke off (a fault of the library's outside a reader):
    // nothing of what it did counts.
    opened = Opened{};
    error = "the conversion broke off (" +
            std::string(WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "no answer") + ")";
    return false;
  }
  return ok;
}

}  // namespace frontend::desktop
