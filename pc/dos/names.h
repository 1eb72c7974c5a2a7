// DOS names of host directory entries: 8.3 validity, the stable aliases of
// host names that are no valid 8.3 name, wildcard matching, and the lookup
// of one path component in a host directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

struct Entry {
  std::string host;  // the host's name
  std::string dos;   // the name DOS shows: the host name, or its alias
  bool is_dir = false;
  uint8_t attr = 0;
  uint32_t size = 0;
};

bool valid_83(std::string_view name);
bool same_name(std::string_view a, std::string_view b);  // without regard to case

// The entries of a host directory (files and directories only, no "." and
// ".."), sorted by host name, each with its DOS name. Names that are valid
// 8.3 keep their spelling unless an earlier entry already has that name
// without regard to case; every other entry gets an alias made from its own
// name alone (first letters, four hex digits of a hash of the whole name,
// "~N", extension), so other entries coming or going do not change it. Of
// two entries whose aliases clash, the one given its alias first keeps it
// while the machine runs; the other takes the next N. Empty when the
// directory cannot be read.
std::vector<Entry> list_directory(const std::string& host_dir);

// Whether the host file carries the read-only attribute: its owner may not
// write it, or this process may not. The owner's bit decides even for a
// process that may write past access bits, as DOS refuses to write a
// read-only file whoever asks.
bool read_only(const std::string& host_path);

// Forgets the aliases handed out (a machine's power-on).
void forget_aliases();

// The entry a DOS path component names: the exact host spelling, then the
// DOS name or the host name without regard to case.
std::optional<Entry> find_entry(const std::string& host_dir, std::string_view component);

// DOS wildcard match of an 8.3 name: name and extension apart, `?` any
// character (or none at the end), `*` the rest of its part.
bool wildcard_match(std::string_view pattern, std::string_view name);

std::string join_host(const std::string& dir, std::string_view name);

}  // namespace pc::dos
