// The progress line of an export on a terminal's standard error: redrawn in
// place a few times a second, gone when the export ends. Nothing when
// standard error is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace frontend::exporting {

// One line drawn over in place on a terminal's standard error, erased at
// the end.
class StatusLine {
 public:
  explicit StatusLine(bool terminal) : terminal(terminal) {}
  ~StatusLine() { clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  bool on_terminal() const { return terminal; }
  void show(const std::string& text);
  void clear();

 private:
  bool terminal;
  bool shown = false;
};

class Progress {
 public:
  Progress(std::string name, bool terminal) : name(std::move(name)), line(terminal) {}
  void update(int frames_done, int frames_total);
  void clear() { line.clear(); }

 private:
  std::string name;
  StatusLine line;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now(), drawn{};
};

// The line of several films at once: films done of all.
class BatchProgress {
 public:
  BatchProgress(size_t total, bool terminal) : total(total), line(terminal) {}
  void update(size_t done);
  void clear() { line.clear(); }

 private:
  size_t total;
  StatusLine line;
};

}  // namespace frontend::exporting
