/*
 * Hands pictures from the drawing side to one worker thread that feeds the film writer. put fills
 * `waiting`; work empties it and gives written pictures back through `spare`, so their buffers
 * circulate. The lock `m` guards the queues, the flags, the frame count and the error text.
 * `broken` ends the work at once, while `closing` alone lets the worker write what is still
 * queued.
 */
#include "frontend/export/pipe.h"

namespace frontend::exporting {

// A depth of 0 becomes 1, or put would wait for room that never comes.
FilmPipe::FilmPipe(std::unique_ptr<FilmWriter> w, size_t d)
    : writer(std::move(w)), depth(std::max<size_t>(1, d)) {
  worker = std::thread([this] { work(); });
}

FilmPipe::~FilmPipe() {
  {
    std::lock_guard<std::mutex> lock(m);
    closing = true;
    broken = true;  // nothing more is written
    waiting.clear();
  }
  arrived.notify_all();
  room.notify_all();
  if (worker.joinable()) worker.join();
}

bool FilmPipe::put(pc::vga::Picture& picture) {
  std::unique_ptr<pc::vga::Picture> slot;
  {
    std::unique_lock<std::mutex> lock(m);
    room.wait(lock, [&] { return broken || waiting.size() < depth; });
    if (broken || closing) return false;
    if (!spare.empty()) {
      slot = std::move(spare.front());
      spare.pop_front();
    }
  }
  if (slot == nullptr) slot = std::make_unique<pc::vga::Picture>();
  // Nobody else can reach `slot` here, so the swap needs no lock.
  std::swap(*slot, picture);
  {
    std::lock_guard<std::mutex> lock(m);
    waiting.push_back(std::move(slot));
  }
  arrived.notify_one();
  return true;
}

void FilmPipe::work() {
  for (;;) {
    std::unique_ptr<pc::vga::Picture> next;
    {
      std::unique_lock<std::mutex> lock(m);
      arrived.wait(lock, [&] { return closing || !waiting.empty(); });
      if (waiting.empty() || broken) return;
      next = std::move(waiting.front());
      waiting.pop_front();
    }
    // Encoding runs without the lock, so put can queue the next frame meanwhile.
    const bool ok = writer->add(*next);
    {
      std::lock_guard<std::mutex> lock(m);
      spare.push_back(std::move(next));
      if (ok) {
        ++frames;
      } else {
        broken = true;
        why = writer->error();
        waiting.clear();
      }
    }
    room.notify_one();
  }
}

bool FilmPipe::close() {
  {
    std::lock_guard<std::mutex> lock(m);
    closing = true;
  }
  arrived.notify_all();
  if (worker.joinable()) worker.join();
  std::lock_guard<std::mutex> lock(m);
  if (broken) return false;
  // The worker has been joined, so the writer is used by this thread alone.
  if (!writer->finish()) {
    broken = true;
    why = writer->error();
    return false;
  }
  return true;
}

bool FilmPipe::failed() {
  std::lock_guard<std::mutex> lock(m);
  return broken;
}

std::string FilmPipe::error() {
  std::lock_guard<std::mutex> lock(m);
  return why;
}

int64_t FilmPipe::written() {
  std::lock_guard<std::mutex> lock(m);
  return frames;
}

}  // namespace frontend::exporting
