// The file list: the molecule files of the current type's data directory,
// sorted, in the window on the left of the menu.
#pragma once

#include <cstdint>
#include <string>

namespace app {

constexpr int maxfiles = 255;                  // a scan keeps the first 255 matches
constexpr const char* no_files = "No files!";  // the entry of an empty list
constexpr int list_rows = 16;                  // rows of the file list window

struct tfilelist {
  std::string files[256];  // 1..255, names of at most 12 characters
  int16_t count = 0;
  uint8_t sel = 1;
  int16_t offset = 0;
};

void read_dir(tfilelist& list, const std::string& pattern);
void sort_files(tfilelist& list);
void show_files(const tfilelist& list);
// Scans and sorts the current type's directory afresh, selects the first
// entry and redraws the list.
void rescan(tfilelist& list);

}  // namespace app
