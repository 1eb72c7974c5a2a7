// Runs the real kaloskop binary headless with a script, in a private copy of
// its home directory, and reads what it left: exit status, output, shots.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  std::string script;                      // script text (written to a file)
  std::map<std::string, std::string> env;  // extra/overriding variables (KALOSKOP_ADAPTER ...)
  std::vector<std::string> args;           // the command line after the program's name
  // Files to put into the private home before the run: name -> content.
  std::map<std::string, std::string> files;
  std::vector<std::string> remove;  // home files to delete before the run
  // When set: run the program already in this folder (its own home, kept
  // between runs) instead of a fresh copy.
  std::string home;
  int timeout_s = 120;
  // When set: the run's limit on the size of a file it writes, in bytes.
  uint64_t file_size_limit = 0;
};

struct RunResult {
  int status = -1;    // exit status (-1: killed by signal or timeout)
  std::string out;    // standard output
  std::string err;    // standard error
  std::string home;   // the private home directory (kept until the process ends)
  std::string shots;  // the shots folder
};

RunResult run_kaloskop(const RunOptions& options);

// A text shot: 25 lines of 80 characters (UTF-8 in the file, code page 437
// characters as Unicode), and its attributes as bytes.
std::vector<std::string> shot_text(const RunResult& r, const std::string& name);
std::vector<std::vector<uint8_t>> shot_attr(const RunResult& r, const std::string& name);
// The background and foreground colour of column x, row y (from 1) of
// those attributes.
inline uint8_t bg(const std::vector<std::vector<uint8_t>>& attr, int x, int y) {
  return (attr[size_t(y - 1)][size_t(x - 1)] >> 4) & 7;
}
inline uint8_t fg(const std::vector<std::vector<uint8_t>>& attr, int x, int y) {
  return attr[size_t(y - 1)][size_t(x - 1)] & 15;
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
bool read_png(const std::string& path, Image& image);
bool shot_png(const RunResult& r, const std::string& name, Image& image);

std::string read_file(const std::string& path);
// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// What a shell command writes to its standard output, without the line
// ends at the end ("" when it could not be started).
std::string command_output(const std::string& command);
bool file_exists(const std::string& path);

// The names of the built home directory's files that end in `ext`
// (".MOL"), sorted by character codes as the program's file list is.
std::vector<std::string> home_files(const std::string& ext);

}  // namespace testsupport
