// DOS file services. Every operation returns 0 or a DOS error number and
// never halts; the program decides which failures are fatal (pc::dos::halt).
// Paths are DOS paths: drive letter optional, `\` or `/` separating, names
// matched without regard to case, 8.3 aliases accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::dos {

// DOS error numbers used by the machine and by the run-time halt.
enum Error : uint16_t {
  ok = 0,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  disk_read_error = 100,
  disk_write_error = 101,
  file_not_open = 103,
  heap_overflow = 203,
};

// A binary file handle (an untyped file of the program).
struct File {
  int handle = -1;  // host descriptor; -1 when closed
};

uint16_t open_read(File& f, std::string_view path);
uint16_t create(File& f, std::string_view path);  // create or truncate, write only
// Reads up to `count` bytes; `got` receives how many arrived (short at the end).
uint16_t read(File& f, void* buffer, uint32_t count, uint32_t& got);
uint16_t write(File& f, const void* buffer, uint32_t count);
uint16_t seek(File& f, uint32_t position);
uint16_t size(File& f, uint32_t& bytes);
uint16_t close(File& f);
uint16_t rename(std::string_view from, std::string_view to);  // replaces `to`
uint16_t erase(std::string_view path);
// Gives the file `to` the host's permission bits of the file `from`, so
// that a file written anew and renamed over an old one keeps its access.
uint16_t copy_mode(std::string_view from, std::string_view to);

// The host path a DOS path names (for front ends and tools); empty when the
// path cannot be resolved.
std::string host_path(std::string_view dos_path);

// A file the machine shows in place of the host file `host_path` (which
// need not exist), as a DOS emulator mounts a prepared file: opening it for
// reading gives `content`. Once the program creates, erases or renames onto
// that name, the host file is what is there again. Set after power-on; a
// power-on forgets it.
void present_file(std::string host_path, std::string content);

}  // namespace pc::dos
