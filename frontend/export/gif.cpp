// GIF: the 256 colours of the screen go in as they are, one colour table for
// the film (a frame whose colours differ carries its own), and each frame
// after the first only as the rectangle that changed, left in place for the
// next: the pixels a viewer shows are exactly the program's.
#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/export/writer.h"

namespace frontend::exporting {

namespace {

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel where `now` differs from
// `before` (both width x height); a 1x1 box when nothing changed, since
// a frame needs an image to carry its delay.
Box changed_box(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width,
                int height) {
  int top = -1, bottom = -1;
  const size_t row = size_t(width);
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(before.data() + y * row, now.data() + y * row, row) != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0) return {0, 0, 1, 1};
  int left = width, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* a = before.data() + y * row;
    const uint8_t* b = now.data() + y * row;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    int r = width - 1;
    while (r > right && a[r] == b[r]) --r;
    right = std::max(right, r);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

class GifWriter final : public FilmWriter {
 public:
  GifWriter(FILE* file, const FilmShape& shape) : file(file), shape(shape) {}
  ~GifWriter() override {
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
    if (global != nullptr) GifFreeMapObject(global);
    if (file != nullptr) std::fclose(file);
  }

  bool start() {
    int code = 0;
    gif = EGifOpen(this, write_bytes, &code);
    if (gif == nullptr) return fail(GifErrorString(code));
    EGifSetGifVersion(gif, true);
    return true;
  }

  bool add(const pc::vga::Picture& picture) override {
    if (!why.empty()) return false;
    if (picture.kind != pc::vga::ScreenKind::graphics || picture.width != shape.width ||
        picture.height != shape.height)
      return fail("the screen changed its size while a film was taken");
    const int width = shape.width * shape.scale, height = shape.height * shape.scale;
    enlarge(picture, shape.scale, pixels);
    if (frames == 0 && !begin(picture, width, height)) return false;

    ColorMapObject* local = nullptr;
    Box box{0, 0, width, height};
    if (frames > 0 && picture.rgb == previous_rgb)
      box = changed_box(previous, pixels, width, height);
    if (picture.rgb != first_rgb) local = colour_map(picture.rgb);

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = shape.delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool ok =
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
        EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, local) == GIF_OK;
    for (int y = 0; ok && y < box.height; ++y) {
      GifByteType* line = pixels.data() + size_t(box.top + y) * size_t(width) + size_t(box.left);
      ok = EGifPutLine(gif, line, box.width) == GIF_OK;
    }
    if (local != nullptr) GifFreeMapObject(local);
    if (!ok) return write_failed();
    previous.swap(pixels);
    previous_rgb = picture.rgb;
    ++frames;
    return true;
  }

  bool finish() override {
    if (!why.empty()) return false;
    int code = 0;
    const int closed = EGifCloseFile(gif, &code);
    gif = nullptr;
    if (closed != GIF_OK) return write_failed(code);
    FILE* f = file;
    file = nullptr;
    if (std::fflush(f) != 0 && write_errno == 0) write_errno = errno;
    if (std::fclose(f) != 0 && write_errno == 0) write_errno = errno;
    return write_errno == 0 || fail(std::strerror(write_errno));
  }

 private:
  // giflib's output: the first failed write's reason is kept.
  static int write_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    GifWriter& self = *static_cast<GifWriter*>(gif->UserData);
    const size_t written = std::fwrite(bytes, 1, size_t(count), self.file);
    if (written != size_t(count) && self.write_errno == 0) self.write_errno = errno ? errno : EIO;
    return int(written);
  }

  static ColorMapObject* colour_map(const std::array<uint8_t, 256 * 3>& rgb) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = {rgb[size_t(i) * 3], rgb[size_t(i) * 3 + 1], rgb[size_t(i) * 3 + 2]};
    return GifMakeMapObject(256, colours);
  }

  // The screen, the film's colours and the loop for ever (the NETSCAPE2.0
  // application block, which every viewer reads).
  bool begin(const pc::vga::Picture& picture, int width, int height) {
    first_rgb = picture.rgb;
    global = colour_map(first_rgb);
    if (global == nullptr) return fail("out of memory");
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop_forever[] = {1, 0, 0};
    const bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, global) == GIF_OK &&
                    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                    EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK &&
                    EGifPutExtensionBlock(gif, 3, loop_forever) == GIF_OK &&
                    EGifPutExtensionTrailer(gif) == GIF_OK;
    return ok || write_failed();
  }

  bool write_failed(int code = 0) {
    if (write_errno != 0) return fail(std::strerror(write_errno));
    if (code == 0) code = gif != nullptr ? gif->Error : E_GIF_ERR_WRITE_FAILED;
    return fail(GifErrorString(code));
  }

  FILE* file;
  FilmShape shape;
  GifFileType* gif = nullptr;
  ColorMapObject* global = nullptr;
  std::array<uint8_t, 256 * 3> first_rgb{}, previous_rgb{};
  std::vector<uint8_t> pixels, previous;
  int frames = 0;
  int write_errno = 0;
};

}  // namespace

std::unique_ptr<FilmWriter> open_gif(const std::string& path, const FilmShape& shape,
                                     std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto writer = std::make_unique<GifWriter>(file, shape);
  if (!writer->start()) {
    error = writer->error();
    return nullptr;
  }
  return writer;
}

}  // namespace frontend::exporting
