// The library's own messages: some of its readers print to the standard
// output and error directly, a line per atom; they are caught and handed on
// as warnings, each distinct line once with how often it came.
#include <fcntl.h>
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

LibraryOutput::LibraryOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return;
  file_ = dup(fileno(f));
  std::fclose(f);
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
  if (lseek(file_, 0, SEEK_SET) == 0)
    for (ssize_t n; text.size() < (size_t(8) << 20) && (n = read(file_, buf, sizeof buf)) > 0;)
      text.append(buf, size_t(n));
  close(file_);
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
