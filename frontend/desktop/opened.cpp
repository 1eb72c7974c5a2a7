#include "frontend/desktop/opened.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "convert.h"
#include "driver.h"
#include "frontend/desktop/opened_list.h"

namespace frontend::desktop {

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: a change of content, not a secret, is what it finds.
constexpr uint64_t fnv_basis = 14695981039346656037ull;
uint64_t fnv1a(const char* bytes, size_t size, uint64_t hash = fnv_basis) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= uint8_t(bytes[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool content_hash(const std::string& path, uint64_t& hash) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  hash = fnv_basis;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    hash = fnv1a(buffer, size_t(in.gcount()), hash);
  return !in.bad();
}

bool stat_file(const std::string& path, SourceStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.path = path;
  stamp.size = uint64_t(st.st_size);
  stamp.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  stamp.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return true;
}

struct Source {
  std::string given;     // as the user named it, for messages
  std::string absolute;  // for the folder's name and the stamp
};

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

std::string extension_of(const std::string& path) {
  return upper(fs::path(path).extension().string());
}

// The viewer's own files are shown as they are: every *.dat, and a *.mol
// whose first line counts ATOMS (the name is shared with MDL molfiles,
// which the converter reads).
bool own_format(const std::string& path) {
  const std::string ext = extension_of(path);
  if (ext == ".DAT") return true;
  if (ext != ".MOL") return false;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  return upper(line).find("ATOMS") != std::string::npos;
}

// A folder's files that some reader takes, in name order.
std::vector<std::string> folder_files(const std::string& folder, const std::set<std::string>& ids) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string ext = e.path().extension().string();
    if (ext.size() < 2) continue;
    ext = ext.substr(1);
    std::string lower = ext;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    if (lower == "dat" || lower == "mol" || ids.count(lower)) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The extensions of a folder's files that are taken for molecules: the
// readers' format ids, but for the names that other files share (notes,
// pictures, program logs and inputs), which a FILE given by name may still
// be read as.
std::set<std::string> input_ids() {
  static const std::set<std::string> shared = {"txt", "text", "png",    "xml",
                                               "log", "out",  "output", "inp"};
  std::set<std::string> ids;
  for (const std::string& f : molconv::input_formats()) {
    const std::string id = f.substr(0, f.find(' '));
    if (!shared.count(id)) ids.insert(id);
  }
  return ids;
}

bool read_record(const fs::path& folder, OpenedList& record) {
  std::ifstream in(folder / opened_list_name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in && parse_opened_list(text.str(), record);
}

bool write_record(const fs::path& folder, const OpenedList& record, std::string& error) {
  return molconv::write_file_atomically((folder / opened_list_name).string(),
                                        format_opened_list(record), error);
}

// A source is as it was converted when its size and times are (or else its
// content is) those of the record, and what it gave is still there.
bool unchanged(const Source& source, const SourceStamp& then, const std::vector<OpenedFile>& gave,
               const fs::path& folder, SourceStamp& now) {
  std::error_code ec;
  if (gave.empty() || then.path != source.absolute || !stat_file(source.given, now)) return false;
  now.path = source.absolute;
  for (const OpenedFile& w : gave)
    if (!fs::is_regular_file(folder / w.file, ec)) return false;
  if (now.size != then.size) return false;
  now.hash = then.hash;
  if (now.mtime_ns == then.mtime_ns && now.ctime_ns == then.ctime_ns) return true;
  return content_hash(source.given, now.hash) && now.hash == then.hash;
}

class CollectingSink final : public molconv::Sink {
 public:
  CollectingSink(const MessageSink& message, size_t source, OpenedList& record,
                 std::vector<std::string>& problems)
      : message_(message), source_(source), record_(record), problems_(problems) {}
  void message(molconv::Severity severity, const std::string& line) override {
    if (severity != molconv::Severity::warning) problems_.push_back(line);
    message_(line);
  }
  void written(const molconv::Output& output) override {
    record_.files.push_back({source_, output.file});
  }

 private:
  const MessageSink& message_;
  size_t source_;
  OpenedList& record_;
  std::vector<std::string>& problems_;
};

// The viewer's own file copied under an 8.3 name not yet in the folder.
void copy_own(const Source& source, size_t index, const fs::path& folder, OpenedList& record,
              const MessageSink& message, std::vector<std::string>& problems) {
  const std::string ext = extension_of(source.given);
  std::string base = molconv::base_name(fs::path(source.given).stem().string());
  if (base.empty()) base = "MOLECULE";
  std::error_code ec;
  base = molconv::unique_name(
      base, [&](const std::string& b) { return fs::exists(folder / (b + ext), ec); });
  std::ifstream in(source.given, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  std::string error;
  if (!in || base.empty() ||
      !molconv::write_file_atomically((folder / (base + ext)).string(), content.str(), error)) {
    problems.push_back("kaloskop: " + source.given + ": " +
                       (error.empty() ? "cannot open it" : error));
    message(problems.back());
    return;
  }
  record.files.push_back({index, base + ext});
}

// Brings the folder up to date with the sources: each one that is not as it
// was converted (or gave nothing) is converted again, in place of what it
// gave before; the others keep their files. False with `error` when the
// record cannot be written.
bool update(const std::vector<Source>& sources, const fs::path& folder, OpenedList& record,
            Opened& opened, const MessageSink& message, std::string& error,
            const ConvertChoices& choices) {
  OpenedList old;
  if (!read_record(folder, old) || old.sources.size() != sources.size()) old = OpenedList{};
  // Which sources are as they were converted, and the files they keep.
  record = OpenedList{};
  std::vector<bool> fresh(sources.size(), false);
  std::set<std::string> kept = {opened_list_name};
  for (size_t i = 0; i < sources.size(); ++i) {
    std::vector<OpenedFile> gave;
    for (const OpenedFile& w : old.files)
      if (w.source == i) gave.push_back(w);
    SourceStamp now;
    fresh[i] = !old.sources.empty() && unchanged(sources[i], old.sources[i], gave, folder, now);
    if (!fresh[i]) {
      now = SourceStamp{};
      if (stat_file(sources[i].given, now)) content_hash(sources[i].given, now.hash);
      now.path = sources[i].absolute;
    }
    record.sources.push_back(now);
    if (!fresh[i]) continue;
    record.files.insert(record.files.end(), gave.begin(), gave.end());
    for (const OpenedFile& w : gave) kept.insert(w.file);
  }
  opened.converted = std::count(fresh.begin(), fresh.end(), false) > 0;
  if (!opened.converted) return true;
  // The folder is this set's alone: anything else in it goes, so that the
  // sources converted again get their names back.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && !kept.count(e.path().filename().string()))
      fs::remove(e.path(), ec);
  for (size_t i = 0; i < sources.size(); ++i) {
    if (fresh[i]) continue;
    if (own_format(sources[i].given)) {
      copy_own(sources[i], i, folder, record, message, opened.problems);
      continue;
    }
    molconv::Options options;
    options.into = folder.string();
    options.program = "kaloskop";
    options.read.format = choices.format;
    options.read.no_hydrogens = choices.no_hydrogens;
    options.keep_axes = choices.keep_axes;
    CollectingSink sink(message, i, record, opened.problems);
    molconv::convert({{sources[i].given, ""}}, options, sink);
  }
  std::stable_sort(record.files.begin(), record.files.end(),
                   [](const OpenedFile& a, const OpenedFile& b) { return a.source < b.source; });
  return write_record(folder, record, error);
}

}  // namespace

std::string set_folder_name(const std::vector<std::string>& absolute_paths) {
  uint64_t hash = fnv_basis;
  for (const std::string& p : absolute_paths) hash = fnv1a(p.c_str(), p.size() + 1, hash);
  char name[9];
  std::snprintf(name, sizeof name, "%08X", unsigned((hash >> 32) ^ (hash & 0xFFFFFFFFu)));
  return name;
}

bool open_files(const std::vector<std::string>& paths, const std::string& cache_root,
                Opened& opened, const MessageSink& message, std::string& error,
                const ConvertChoices& choices) {
  opened = Opened{};
  std::vector<Source> sources;
  std::set<std::string> ids;
  bool folder_first = false;
  std::error_code ec;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (fs::is_directory(paths[i], ec)) {
      if (i == 0) folder_first = true;
      if (ids.empty()) ids = input_ids();
      for (const std::string& f : folder_files(paths[i], ids)) sources.push_back({f, ""});
    } else {
      sources.push_back({paths[i], ""});
    }
  }
  std::vector<std::string> absolute;
  for (Source& s : sources) {
    s.absolute = fs::absolute(s.given, ec).lexically_normal().string();
    absolute.push_back(s.absolute);
  }
  opened.files_given = int(sources.size());

  if (cache_root.empty()) {
    error = "no folder to convert the files into (HOME is not set)";
    return false;
  }
  // Other choices, another folder (the plain set's name stays as it was).
  if (!(choices == ConvertChoices{}))
    absolute.push_back(std::string("\x01choices ") + choices.format +
                       (choices.keep_axes ? " keep-axes" : "") +
                       (choices.no_hydrogens ? " no-hydrogens" : ""));
  const fs::path folder = fs::path(cache_root) / set_folder_name(absolute);
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    error = "cannot make the folder " + folder.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  opened.folder = folder.string();

  OpenedList record;
  if (!update(sources, folder, record, opened, message, error, choices)) return false;

  std::vector<bool> gave(sources.size(), false);
  for (const OpenedFile& w : record.files) gave[w.source] = true;
  opened.files_opened = int(std::count(gave.begin(), gave.end(), true));
  if (!folder_first && !record.files.empty()) {
    // The first molecule of the first source that gave one, in each format
    // written for it.
    const OpenedFile& first = record.files.front();
    const fs::path stem = fs::path(first.file).stem();
    for (const OpenedFile& w : record.files) {
      if (w.source != first.source || fs::path(w.file).stem() != stem) continue;
      (extension_of(w.file) == ".MOL" ? opened.first_mol : opened.first_dat) = w.file;
    }
  }
  return true;
}

}  // namespace frontend::desktop
