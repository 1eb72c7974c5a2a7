// Writers of a film of the program's frames: GIF, PNG (the first frame as a
// still), MP4 (H.264) and WebM (VP9). Each takes the pictures the display
// showed, one call a frame, and writes them into one open file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/vga/scanout.h"

namespace frontend::exporting {

enum class Format : uint8_t { gif, png, mp4, webm };

// The formats by name, as --format and an output's extension spell them.
constexpr std::string_view format_names = "gif, png, mp4, webm";
std::optional<Format> format_named(std::string_view name);
// By the extension of `path` (any case); nothing when it has none of them.
std::optional<Format> format_of_path(std::string_view path);
std::string_view extension(Format format);  // "gif"

struct FilmShape {
  int width = 0, height = 0;  // of the program's screen
  int scale = 1;              // each pixel becomes scale x scale
  int fps = 25;
  // GIF: the delay of a frame in hundredths of a second (see gif_delay_cs).
  int delay_cs = 4;
};

// A GIF frame's delay for `fps` frames a second: hundredths, rounded half to
// even, at least 2 (players show shorter delays slowly).
int gif_delay_cs(int fps);

class FilmWriter {
 public:
  virtual ~FilmWriter() = default;
  // Adds the next frame: a graphics picture of the shape's size. False, with
  // error() saying why, when it cannot be written.
  virtual bool add(const pc::vga::Picture& picture) = 0;
  // Writes what is still held and closes the file. False on failure.
  virtual bool finish() = 0;
  const std::string& error() const { return why; }

 protected:
  bool fail(std::string reason) {
    if (why.empty()) why = std::move(reason);
    return false;
  }
  std::string why;
};

// A writer of `format` into the new file `path` (created or truncated).
// Nothing, with `error` set, when the file or the encoder cannot be opened.
std::unique_ptr<FilmWriter> open_film(Format format, const std::string& path,
                                      const FilmShape& shape, std::string& error);

// The writers themselves (gif.cpp, still.cpp, video.cpp).
std::unique_ptr<FilmWriter> open_gif(const std::string& path, const FilmShape& shape,
                                     std::string& error);
std::unique_ptr<FilmWriter> open_still(const std::string& path, const FilmShape& shape,
                                       std::string& error);
std::unique_ptr<FilmWriter> open_video(Format format, const std::string& path,
                                       const FilmShape& shape, std::string& error);

// The picture's colour indices enlarged by `scale` into `out` (row by row,
// width * scale bytes a row).
void enlarge(const pc::vga::Picture& picture, int scale, std::vector<uint8_t>& out);

}  // namespace frontend::exporting
