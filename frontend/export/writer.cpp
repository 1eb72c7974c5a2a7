/*
 * Maps format names and path extensions to formats, opens the writer that fits a format, and holds
 * the helpers for frame delay and pixel enlargement. A path is cut down to its extension and then
 * looked up like a plain name.
 */
#include "frontend/export/writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace frontend::exporting {

namespace {

// Indexed by the value of Format, so the order must match the enum; lower case, as the lookup
// folds only the name it is given.
constexpr std::string_view names[] = {"gif", "png", "mp4", "webm"};

}  // namespace

std::optional<Format> format_named(std::string_view name) {
  for (size_t i = 0; i < std::size(names); ++i) {
    if (name.size() != names[i].size()) continue;
    if (std::equal(name.begin(), name.end(), names[i].begin(),
                   [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
      return Format(i);
  }
  return std::nullopt;
}

std::optional<Format> format_of_path(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = leaf.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: "shots/.mp4" has no format.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return format_named(leaf.substr(dot + 1));
}

std::string_view extension(Format format) { return names[size_t(format)]; }

int gif_delay_cs(int fps) {
  if (fps <= 0) return 4;
  // 30 fps gives 3.33, so 3; 40 fps gives 2.5, which goes to the even 2; 100 fps is raised from 1
  // to 2.
  return std::max(2, int(std::nearbyint(100.0 / fps)));
}

void enlarge(const pc::vga::Picture& picture, int scale, std::vector<uint8_t>& out) {
  const size_t width = size_t(picture.width), height = size_t(picture.height);
  if (scale <= 1) {
    out.assign(picture.bytes.begin(), picture.bytes.end());
    return;
  }
  const size_t k = size_t(scale), row = width * k;
  out.resize(row * height * k);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* from = picture.bytes.data() + y * width;
    uint8_t* to = out.data() + y * k * row;
    for (size_t x = 0; x < width; ++x) std::memset(to + x * k, from[x], k);
    // The first enlarged row is copied k - 1 times: at scale 2, the row 1 2 becomes 1 1 2 2,
    // twice.
    for (size_t r = 1; r < k; ++r) std::memcpy(to + r * row, to, row);
  }
}

std::unique_ptr<FilmWriter> open_film(Format format, const std::string& path,
                                      const FilmShape& shape, std::string& error) {
  switch (format) {
    case Format::gif: return open_gif(path, shape, error);
    case Format::png: return open_still(path, shape, error);
    case Format::mp4:
    case Format::webm: return open_video(format, path, shape, error);
  }
  error = "no writer for this format";
  return nullptr;
}

}  // namespace frontend::exporting
