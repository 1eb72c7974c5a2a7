// GIF: the 256 colours of the screen go in as they are, one colour table for
// the film (a frame whose colours differ carries its own), and each frame
// after the first only as the rectangle that changed, left in place for the
// next: the pixels a viewer shows are exactly the program's. The rectangles
// are compressed on up to eight threads at once; giflib writes the file, each
// frame's finished code blocks in order.
#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "frontend/export/lzw.h"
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

// One frame on its way: its rectangle's indices, then their codes.
struct Job {
  Box box;
  bool own_colours = false;
  std::array<uint8_t, 256 * 3> rgb{};
  std::vector<uint8_t> pixels, codes;
  bool compressed = false;
};

class GifWriter final : public FilmWriter {
 public:
  GifWriter(FILE* file, const FilmShape& shape) : file(file), shape(shape) {}
  ~GifWriter() override {
    stop_workers();
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
    if (global != nullptr) GifFreeMapObject(global);
    if (file != nullptr) std::fclose(file);
  }

  bool start() {
    int code = 0;
    gif = EGifOpen(this, write_bytes, &code);
    if (gif == nullptr) return fail(GifErrorString(code));
    EGifSetGifVersion(gif, true);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < std::min(cores, 8u); ++i) workers.emplace_back([this] { compress(); });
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

    auto job = std::make_unique<Job>();
    job->box = {0, 0, width, height};
    if (frames > 0 && picture.rgb == previous_rgb)
      job->box = changed_box(previous, pixels, width, height);
    job->own_colours = picture.rgb != first_rgb;
    job->rgb = picture.rgb;
    const Box& b = job->box;
    job->pixels.resize(size_t(b.width) * size_t(b.height));
    for (int y = 0; y < b.height; ++y)
      std::memcpy(job->pixels.data() + size_t(y) * size_t(b.width),
                  pixels.data() + size_t(b.top + y) * size_t(width) + size_t(b.left),
                  size_t(b.width));
    previous.swap(pixels);
    previous_rgb = picture.rgb;
    ++frames;
    // Frames wait for their turn in the file; a few more than there are
    // threads keep every thread busy.
    const size_t most = 2 * workers.size() + 2;
    for (;;) {
      if (!write_ready(false)) return false;
      std::unique_lock<std::mutex> lock(m);
      if (queue.size() < most) {
        queue.push_back(std::move(job));
        break;
      }
      compressed.wait(lock, [&] { return queue.front()->compressed; });
    }
    to_compress.notify_one();
    return write_ready(false);
  }

  bool finish() override {
    if (!write_ready(true)) return false;
    stop_workers();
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

  void compress() {
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(m);
        to_compress.wait(lock, [&] { return stopping || next_to_compress < queue.size(); });
        if (stopping) return;
        job = queue[next_to_compress++].get();
      }
      lzw_compress(job->pixels.data(), job->pixels.size(), job->codes);
      {
        std::lock_guard<std::mutex> lock(m);
        job->compressed = true;
      }
      compressed.notify_one();
    }
  }

  void stop_workers() {
    {
      std::lock_guard<std::mutex> lock(m);
      stopping = true;
    }
    to_compress.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
  }

  // Writes the frames compressed in order from the oldest on; `all`:
  // waits for every one.
  bool write_ready(bool all) {
    for (;;) {
      std::unique_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(m);
        if (all) compressed.wait(lock, [&] { return queue.empty() || queue.front()->compressed; });
        if (queue.empty() || !queue.front()->compressed) return why.empty();
        job = std::move(queue.front());
        queue.pop_front();
        --next_to_compress;
      }
      if (!why.empty()) continue;
      if (!write_frame(*job)) return false;
    }
  }

  bool write_frame(const Job& job) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = shape.delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* local = job.own_colours ? colour_map(job.rgb) : nullptr;
    const Box& b = job.box;
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              EGifPutImageDesc(gif, b.left, b.top, b.width, b.height, false, local) == GIF_OK;
    if (local != nullptr) GifFreeMapObject(local);
    // The code size byte came with the image's descriptor; then the blocks,
    // then the empty block that ends them.
    for (size_t at = 0; ok && at < job.codes.size(); at += size_t(job.codes[at]) + 1)
      ok = (at == 0 ? EGifPutCode(gif, 8, &job.codes[at]) : EGifPutCodeNext(gif, &job.codes[at])) ==
           GIF_OK;
    ok = ok && EGifPutCodeNext(gif, nullptr) == GIF_OK;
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

  std::mutex m;
  // Workers wait for frames to compress; the writer for the oldest frame
  // to be compressed.
  std::condition_variable to_compress, compressed;
  std::deque<std::unique_ptr<Job>> queue;  // in film order; the front is written next
  size_t next_to_compress = 0;             // index into queue
  bool stopping = false;
  std::vector<std::thread> workers;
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
