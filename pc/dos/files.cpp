#include "pc/dos/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pc/devices.h"
#include "pc/dos/dirsearch.h"
#include "pc/dos/names.h"
#include "pc/dos/paths.h"

namespace pc::dos {

namespace {

// A DOS program has 20 handles, five of them taken by the standard devices.
constexpr int max_open = 15;

struct OpenFile {
  int fd = -1;
  bool readable = false;
  bool writable = false;
};

OpenFile open_files[max_open];

OpenFile* find(const File& f) {
  if (f.handle < 0) return nullptr;
  for (OpenFile& o : open_files)
    if (o.fd == f.handle) return &o;
  return nullptr;
}

OpenFile* free_slot() {
  for (OpenFile& o : open_files)
    if (o.fd < 0) return &o;
  return nullptr;
}

uint16_t from_errno(int err, uint16_t otherwise) {
  switch (err) {
    case ENOENT: return file_not_found;
    case ENOTDIR: return path_not_found;
    case EMFILE:
    case ENFILE: return too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ETXTBSY:
    case ENXIO:
    case ENOTEMPTY: return access_denied;
    default: return otherwise;
  }
}

// Opens a regular file only: a pipe or a device could block the program.
uint16_t open_host(File& f, const std::string& host, int flags, bool readable) {
  OpenFile* slot = free_slot();
  if (slot == nullptr) return too_many_open_files;
  const int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return from_errno(errno, access_denied);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return access_denied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *slot = OpenFile{fd, readable, !readable};
  f.handle = fd;
  return ok;
}

bool has_wildcard(std::string_view path) {
  return path.find_first_of("*?") != std::string_view::npos;
}

struct PresentedFile {
  std::string dir, name;  // the host folder, the name as DOS sees it (any case)
  std::string content;
};
std::optional<PresentedFile> presented;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

bool is_presented(const std::string& host) {
  if (!presented) return false;
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
  return dir == presented->dir && same_name(host.substr(slash + 1), presented->name);
}

// A file of no name, in memory.
int anonymous_file() {
#if defined(__EMSCRIPTEN__)
  // The browser's C library has no memfd_create; its files are all in
  // memory, and one unlinked at once has no name either.
  char name[] = "/tmp/presentedXXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) unlink(name);
  return fd;
#else
  return memfd_create("presented", MFD_CLOEXEC);
#endif
}

// The presented content through a descriptor of its own, so that reads,
// seeks and the size behave as for a host file.
uint16_t open_presented(File& f) {
  OpenFile* slot = free_slot();
  if (slot == nullptr) return too_many_open_files;
  const int fd = anonymous_file();
  if (fd < 0) return from_errno(errno, access_denied);
  const std::string& content = presented->content;
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return disk_read_error;
    }
    done += size_t(n);
  }
  lseek(fd, 0, SEEK_SET);
  *slot = OpenFile{fd, true, false};
  f.handle = fd;
  return ok;
}

// The program writes the name itself: from now on the host file counts.
void written(const std::string& host) {
  if (is_presented(host)) presented.reset();
}

}  // namespace

void present_file(std::string host_path, std::string content) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return;
  presented = PresentedFile{slash == 0 ? "/" : host_path.substr(0, slash),
                            host_path.substr(slash + 1), std::move(content)};
}

void power_on() {
  // Past the host's file size limit a write then fails (EFBIG) and reports
  // a disk write error, as a full disk does, instead of the signal ending
  // the machine in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  power_off();
  reset_current_dir();
  forget_aliases();
  set_program_host_path("");
  presented.reset();
}

void power_off() {
  for (OpenFile& o : open_files) {
    if (o.fd >= 0) ::close(o.fd);
    o = OpenFile{};
  }
}

uint16_t open_read(File& f, std::string_view path) {
  f.handle = -1;
  if (path.empty()) return file_not_found;
  const Resolved r = resolve(path);
  if (r.error) return r.error;
  if (!r.names_dir && is_presented(r.host)) return open_presented(f);
  if (!r.exists) return file_not_found;
  if (r.is_dir) return access_denied;
  return open_host(f, r.host, O_RDONLY, true);
}

uint16_t create(File& f, std::string_view path) {
  f.handle = -1;
  if (path.empty()) return path_not_found;
  const Resolved r = resolve(path);
  if (r.error) return r.error;
  if (r.is_dir) return access_denied;
  if (!r.exists && has_wildcard(path)) return path_not_found;
  // DOS does not create over a read-only file.
  if (r.exists && read_only(r.host)) return access_denied;
  written(r.host);
  return open_host(f, r.host, O_WRONLY | O_CREAT | O_TRUNC, false);
}

uint16_t read(File& f, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  OpenFile* o = find(f);
  if (o == nullptr) return file_not_open;
  if (!o->readable) return access_denied;
  if (count == 0) return ok;
  if (buffer == nullptr) return disk_read_error;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (got < count) {
    const ssize_t n = ::read(o->fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return disk_read_error;
    if (n == 0) break;
    got += uint32_t(n);
  }
  return ok;
}

uint16_t write(File& f, const void* buffer, uint32_t count) {
  OpenFile* o = find(f);
  if (o == nullptr) return file_not_open;
  if (!o->writable) return access_denied;
  if (count == 0) return ok;
  if (buffer == nullptr) return disk_write_error;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(o->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return disk_write_error;
    done += uint32_t(n);
  }
  return ok;
}

uint16_t seek(File& f, uint32_t position) {
  OpenFile* o = find(f);
  if (o == nullptr) return file_not_open;
  if (lseek(o->fd, off_t(position), SEEK_SET) < 0) return disk_read_error;
  return ok;
}

uint16_t size(File& f, uint32_t& bytes) {
  bytes = 0;
  OpenFile* o = find(f);
  if (o == nullptr) return file_not_open;
  struct stat st;
  if (fstat(o->fd, &st) != 0) return disk_read_error;
  bytes = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
  return ok;
}

uint16_t close(File& f) {
  OpenFile* o = find(f);
  if (o == nullptr) return file_not_open;
  const int result = ::close(o->fd);
  *o = OpenFile{};
  f.handle = -1;
  // A failed close of a written file may have lost data.
  return result == 0 ? ok : disk_write_error;
}

uint16_t rename(std::string_view from, std::string_view to) {
  const Resolved source = resolve(from);
  if (source.error) return source.error;
  if (!source.exists || source.names_dir) return file_not_found;
  const Resolved target = resolve(to);
  if (target.error) return target.error;
  if (target.names_dir || (target.exists && target.is_dir)) return access_denied;
  if (!target.exists && has_wildcard(to)) return path_not_found;
  if (target.exists && target.host == source.host) return ok;
  // A file put in place of another replaces it: not one that is read-only.
  if (target.exists && read_only(target.host)) return access_denied;
  if (::rename(source.host.c_str(), target.host.c_str()) != 0)
    return from_errno(errno, access_denied);
  written(target.host);
  return ok;
}

uint16_t erase(std::string_view path) {
  if (path.empty()) return file_not_found;
  const Resolved r = resolve(path);
  if (r.error) return r.error;
  if (r.exists && !r.is_dir) written(r.host);
  if (!r.exists) return file_not_found;
  if (r.is_dir) return access_denied;
  if (::unlink(r.host.c_str()) != 0) return from_errno(errno, access_denied);
  return ok;
}

uint16_t copy_mode(std::string_view from, std::string_view to) {
  const Resolved source = resolve(from);
  if (source.error) return source.error;
  if (!source.exists || source.is_dir) return file_not_found;
  const Resolved target = resolve(to);
  if (target.error) return target.error;
  if (!target.exists || target.is_dir) return file_not_found;
  struct stat st;
  if (::stat(source.host.c_str(), &st) != 0) return from_errno(errno, access_denied);
  if (::chmod(target.host.c_str(), st.st_mode & 07777) != 0)
    return from_errno(errno, access_denied);
  return ok;
}

std::string host_path(std::string_view dos_path) {
  const Resolved r = resolve(dos_path);
  return r.error ? std::string() : r.host;
}

}  // namespace pc::dos
