// The progress line of an export on a terminal's standard error: redrawn in
// place a few times a second, gone when the export ends. Nothing when
// standard error is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace frontend::exporting {

class Progress {
 public:
  Progress(std::string name, bool terminal) : name(std::move(name)), terminal(terminal) {}
  ~Progress() { clear(); }
  void update(int frames_done, int frames_total);
  void clear();

 private:
  std::string name;
  bool terminal;
  bool shown = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now(), drawn{};
};

// The line of several films at once: films done of all.
class BatchProgress {
 public:
  BatchProgress(size_t total, bool terminal) : total(total), terminal(terminal) {}
  ~BatchProgress() { clear(); }
  void update(size_t done);
  void clear();

 private:
  size_t total;
  bool terminal;
  bool shown = false;
};

}  // namespace frontend::exporting
