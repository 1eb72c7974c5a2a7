/*
 * Films the displayed pictures as an MP4 on a worker thread, so the thread that hands them over
 * does not wait for encoding. picture() puts them into a bounded queue; the worker takes them out,
 * encodes them and at the end moves the film into place. stop() only queues a closing picture and
 * returns, and done() turns true once the worker is through with the file. One mutex guards the
 * queue, the flags and the count of lost pictures.
 */
#include "frontend/export/recorder.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "frontend/export/output.h"
#include "frontend/export/video.h"
#include "frontend/numbered_shot.h"
#include "pc/vga/retrace.h"

namespace frontend::exporting {

namespace {

// Pictures that may wait for the encoder: a quarter of a second at the
// display's rate, for a moment's hold-up of the machine.
constexpr size_t queue_depth = 18;
constexpr int ticks_per_second = pc::vga::frames_per_second;

class ScreenFilm final : public ScreenRecorder {
 public:
  // The worker empties the queue before it ends, so destruction waits for the encoding still due.
  // It must be joined before the members it uses go away; after a failed start there is no thread
  // to join.
  ~ScreenFilm() override {
    {
      std::lock_guard<std::mutex> lock(m);
      ending = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  bool start(const std::string& folder, std::string& said) override {
    // The name is claimed as the screenshots' are, by creating it: no file
    // is ever overwritten; the film is written beside it and moved onto it.
    int number = 1;
    std::string path;
    int error = 0;
    if (!claim_numbered(folder, "mp4", number, path, error)) {
      said = error != 0 ? "cannot record into " + path + ": " + std::strerror(error)
                        : "no free film name left in " + folder;
      return false;
    }
    final_path = path;
    // Skips the folder and one separator: folder "shots" and path "shots/a.mp4" give "a.mp4".
    file_name = path.substr(folder.size() + 1);
    std::string why;
    if (!partial.create(final_path, why)) {
      unlink(final_path.c_str());
      said = "cannot record into " + path + ": " + why;
      return false;
    }
    // Started last, since the worker reads the paths and the partial file without the lock.
    worker = std::thread([this] { work(); });
    said = path;
    return true;
  }

  void picture(const std::shared_ptr<const pc::vga::Picture>& picture, uint64_t frame) override {
    {
      std::lock_guard<std::mutex> lock(m);
      if (stopping || picture == nullptr) return;
      last = picture;
      last_frame = frame;
      last_seen = std::chrono::steady_clock::now();
      // A full queue drops the picture rather than hold up the caller. It is already noted as the
      // last one, so stop() can still close the film with it.
      if (waiting.size() >= queue_depth) {
        ++missing;
        return;
      }
      waiting.push_back({picture, frame});
    }
    changed.notify_all();
  }

  void stop() override {
    {
      std::lock_guard<std::mutex> lock(m);
      if (stopping) return;
      stopping = true;
      // The last picture lasts until the stop: the PC's frames since it
      // came, on the real clock the window runs by.
      const double since =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - last_seen).count();
      // Half a second after frame 1000, at 70 ticks a second, gives frame 1035. The queue's limit
      // is not applied to this closing picture.
      const uint64_t frame = last_frame + uint64_t(since * ticks_per_second);
      if (last != nullptr && frame > last_frame) waiting.push_back({last, frame});
    }
    changed.notify_all();
  }

  bool done() override {
    std::lock_guard<std::mutex> lock(m);
    return finished;
  }

  std::string name() override { return file_name; }

 private:
  struct Shown {
    std::shared_ptr<const pc::vga::Picture> picture;
    uint64_t frame;
  };

  void work() {
    VideoEncoder video;
    bool opened = false, ok = true;
    uint64_t first = 0;
    int64_t frames = 0;
    std::string why;
    pc::Frame rgb;
    for (;;) {
      Shown next;
      {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return !waiting.empty() || stopping || ending; });
        // Empty here means that the end was asked for and all queued pictures have been taken.
        if (waiting.empty()) break;
        next = std::move(waiting.front());
        waiting.pop_front();
      }
      // After a failure the queue is still emptied, and the reason is reported when the recording
      // ends.
      if (!ok) continue;
      const pc::vga::Picture& p = *next.picture;
      if (!opened) {
        first = next.frame;
        // The picture's own size (text: 640 x 400), kept for the film;
        // the PC's other screens are fitted into it.
        const int width = std::max(2, p.kind == pc::vga::ScreenKind::text ? 640 : p.width) & ~1;
        // Both sides are rounded down to even, as 4:2:0 halves them for chroma: 401 becomes 400.
        const int height = std::max(2, p.kind == pc::vga::ScreenKind::text ? 400 : p.height) & ~1;
        ok = opened = video.open(Format::mp4, partial.path(), width, height, ticks_per_second);
        film_width = width;
        film_height = height;
        if (!ok) why = video.error();
      }
      if (!ok) continue;
      // Film time starts at the first picture: frames 500 and 503 become ticks 0 and 3.
      const int64_t at = int64_t(next.frame - first);
      // The encoder fails for good on a tick that does not grow, so a repeated or earlier frame is
      // skipped.
      if (at < 0 || (frames > 0 && at <= last_at)) continue;
      if (p.kind == pc::vga::ScreenKind::graphics && p.width == film_width &&
          p.height == film_height) {
        ok = video.add_indexed(p, 1, at);
      } else {
        pc::vga::render(p, rgb);
        ok = video.add_rgb(rgb, at);
      }
      if (!ok) why = video.error();
      last_at = at;
      ++frames;
    }
    if (ok && opened) ok = video.finish();
    // No picture came before the end; this counts as a failure, so the claimed name is removed
    // again below.
    if (ok && !opened) {
      ok = false;
      why = "nothing was shown";
    }
    if (ok && opened) {
      std::string error;
      ok = partial.commit(true, error);
      if (!ok) why = error;
    } else if (why.empty()) {
      why = video.error();
    }
    int64_t lost = 0;
    {
      std::lock_guard<std::mutex> lock(m);
      lost = missing;
    }
    if (ok) {
      std::fprintf(stderr, "kaloskop: recorded %s (%lld frames, %.1f s)\n", final_path.c_str(),
                   (long long)frames, double(last_at) / ticks_per_second);
    } else {
      partial.discard();
      unlink(final_path.c_str());
      std::fprintf(stderr, "kaloskop: cannot record into %s: %s\n", final_path.c_str(),
                   why.c_str());
    }
    if (lost > 0)
      std::fprintf(stderr,
                   "kaloskop: %lld frames of the recording could not be encoded in time and "
                   "are missing from it\n",
                   (long long)lost);
    std::lock_guard<std::mutex> lock(m);
    // Set last, so that done() cannot report true while the file is still being moved or removed.
    finished = true;
  }

  std::mutex m;
  std::condition_variable changed;
  std::deque<Shown> waiting;
  std::shared_ptr<const pc::vga::Picture> last;
  uint64_t last_frame = 0;
  std::chrono::steady_clock::time_point last_seen;
  int64_t missing = 0, last_at = -1;
  bool stopping = false, ending = false, finished = false;
  int film_width = 0, film_height = 0;
  std::string final_path, file_name;
  PartialFile partial;
  std::thread worker;
};

}  // namespace

std::unique_ptr<ScreenRecorder> make_screen_recorder() { return std::make_unique<ScreenFilm>(); }

}  // namespace frontend::exporting
