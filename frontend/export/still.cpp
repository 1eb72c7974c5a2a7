// PNG: the first frame as a still, through the shots' own PNG writer.
#include "frontend/export/writer.h"
#include "frontend/png.h"

namespace frontend::exporting {

namespace {

// Keeps an enlarged RGB copy of the first picture in add() and writes it as a PNG in finish(), so
// a path that cannot be written shows up only there.
class StillWriter final : public FilmWriter {
 public:
  StillWriter(std::string path, const FilmShape& shape) : path(std::move(path)), shape(shape) {}

  bool add(const pc::vga::Picture& picture) override {
    if (taken) return true;  // a still is the first frame only
    if (picture.kind != pc::vga::ScreenKind::graphics || picture.width != shape.width ||
        picture.height != shape.height)
      return fail("the screen changed its size while a film was taken");
    std::vector<uint8_t> pixels;
    enlarge(picture, shape.scale, pixels);
    frame.width = shape.width * shape.scale;
    frame.height = shape.height * shape.scale;
    frame.rgb.resize(pixels.size() * 3);
    // Each index picks three bytes of the picture's colour table: index 5 takes bytes 15, 16 and
    // 17.
    for (size_t i = 0; i < pixels.size(); ++i)
      for (size_t c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = picture.rgb[size_t(pixels[i]) * 3 + c];
    taken = true;
    return true;
  }

  bool finish() override {
    // An earlier failure stands, and its reason is kept.
    if (!why.empty()) return false;
    if (!taken) return fail("no frame was drawn");
    std::string error;
    return write_png(path, frame, error) || fail(error);
  }

 private:
  std::string path;
  FilmShape shape;
  pc::Frame frame;
  bool taken = false;
};

}  // namespace

// Opening does not touch the path, so it has no failure to report through the error string.
std::unique_ptr<FilmWriter> open_still(const std::string& path, const FilmShape& shape,
                                       std::string&) {
  return std::make_unique<StillWriter>(path, shape);
}

}  // namespace frontend::exporting
