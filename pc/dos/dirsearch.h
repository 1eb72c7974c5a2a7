// DOS directory search (find first / find next) and the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

enum Attribute : uint8_t {
  attr_read_only = 0x01,
  attr_hidden = 0x02,
  attr_system = 0x04,
  attr_volume = 0x08,
  attr_directory = 0x10,
  attr_archive = 0x20,
  attr_any = 0x3F,
};

struct SearchRec {
  std::string name;  // 8.3 name as DOS shows it (host name, or its alias)
  uint8_t attr = 0;
  uint32_t size = 0;
  // search state
  std::vector<std::string> matches;
  std::vector<uint8_t> attrs;
  std::vector<uint32_t> sizes;
  size_t next = 0;
};

// Pattern: an optional directory, then a name with DOS wildcards (`*`, `?`).
// Plain files always match; directories only when the mask has 10h.
// Returns 0, or 18 (no more files) / 3 (path not found).
uint16_t find_first(std::string_view pattern, uint8_t attr_mask, SearchRec& rec);
uint16_t find_next(SearchRec& rec);

uint16_t chdir(std::string_view path);  // a drive letter in the path changes the drive too
std::string getdir();                   // "C:\WORK\HOME", drive included
uint16_t mkdir(std::string_view path);

// The DOS form of an absolute host path ("C:\TMP\LONGNA~1"): each name as
// a directory search shows it.
std::string dos_path(std::string_view host_path);

// The running program's full DOS path ("C:\...\KALOSKOP.EXE" style): the
// host binary's, unless the front end started the program from elsewhere
// (as a DOS emulator runs a program from a mounted folder).
std::string program_path();
// The host path of the program the machine runs; empty: the host binary.
// A power-on forgets it.
void set_program_host_path(std::string host_path);
// Environment variables as the program sees them ("" when not set).
std::string getenv(std::string_view name);

}  // namespace pc::dos
