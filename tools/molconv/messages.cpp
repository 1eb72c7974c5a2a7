// The library's own messages: some of its readers print to the standard
// output and error directly, a line per atom; they are caught and handed on
// as warnings, each distinct line once with how often it came.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reading.h"

namespace molconv::reading {

std::string grouped(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::vector<std::string> counted(const std::vector<std::string>& lines) {
  std::vector<std::string> order;
  std::map<std::string, size_t> times;
  for (const std::string& l : lines)
    if (times[l]++ == 0) order.push_back(l);
  std::vector<std::string> out;
  for (const std::string& l : order)
    out.push_back(times[l] > 1 ? l + " (repeated " + grouped(times[l]) + " times)" : l);
  return out;
}

namespace {

// One buffer for all the catching of a process, emptied each time: a file
// made and removed for each molecule costs more than reading it. A process
// made by fork makes its own, so that two readers never share one; a
// catching while another is under way (none is today) gets a file of its
// own.
struct Buffer {
  int fd = -1;
  pid_t owner = 0;
  bool busy = false;
};
Buffer buffer;

int new_buffer() {
  int fd = memfd_create("molconv-library-output", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return -1;
  fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
  std::fclose(f);
  return fd;
}

}  // namespace

LibraryOutput::LibraryOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (buffer.owner != getpid()) {
    if (buffer.fd >= 0) close(buffer.fd);
    buffer = Buffer{new_buffer(), getpid(), false};
  }
  if (!buffer.busy && buffer.fd >= 0) {
    file_ = buffer.fd;
    buffer.busy = true;
  } else {
    file_ = new_buffer();
  }
  if (file_ < 0) return;
  saved_out_ = dup(1);
  saved_err_ = dup(2);
  if (saved_out_ < 0 || saved_err_ < 0 || dup2(file_, 1) < 0 || dup2(file_, 2) < 0) finish();
}

LibraryOutput::~LibraryOutput() { finish(); }

std::vector<std::string> LibraryOutput::finish() {
  std::vector<std::string> lines;
  if (file_ < 0) return lines;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (saved_out_ >= 0) dup2(saved_out_, 1), close(saved_out_);
  if (saved_err_ >= 0) dup2(saved_err_, 2), close(saved_err_);
  saved_out_ = saved_err_ = -1;
  std::string text;
  char buf[65536];
  // At most the first few megabytes: enough to tell the lines apart.
  for (ssize_t n; text.size() < (size_t(8) << 20) &&
                  (n = pread(file_, buf, sizeof buf, off_t(text.size()))) > 0;)
    text.append(buf, size_t(n));
  if (file_ == buffer.fd) {
    // Emptied for the next catching, which then writes from the start; a
    // buffer that cannot be emptied is given up for a new one.
    if (!text.empty() && (ftruncate(file_, 0) != 0 || lseek(file_, 0, SEEK_SET) != 0)) {
      close(file_);
      buffer.fd = new_buffer();
    }
    buffer.busy = false;
  } else {
    close(file_);
  }
  file_ = -1;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    const size_t a = l.find_first_not_of(" \t\r");
    if (a == std::string::npos) continue;
    const size_t b = l.find_last_not_of(" \t\r");
    lines.push_back(l.substr(a, b - a + 1));
  }
  return lines;
}

}  // namespace molconv::reading
