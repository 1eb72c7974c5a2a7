// A film writer on a thread of its own, so that encoding runs beside the
// drawing: frames wait in a short queue of pictures that are reused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/export/writer.h"

namespace frontend::exporting {

class FilmPipe {
 public:
  FilmPipe(std::unique_ptr<FilmWriter> writer, size_t depth);
  ~FilmPipe();  // stops the thread; what was not finished is dropped

  // Queues `picture`, waiting while the queue is full: its contents are
  // taken, and it is left holding a written picture's buffers, of the same
  // sizes, for the next to be taken into without allocating. False once
  // the writer has failed.
  bool put(pc::vga::Picture& picture);
  // Writes every queued frame, finishes the file and ends the thread.
  bool close();

  bool failed();
  std::string error();
  int64_t written();  // frames the writer took

 private:
  void work();

  std::unique_ptr<FilmWriter> writer;
  size_t depth;
  std::mutex m;
  std::condition_variable arrived, room;  // a frame to write; room for one
  std::deque<std::unique_ptr<pc::vga::Picture>> waiting, spare;
  bool closing = false, broken = false;
  int64_t frames = 0;
  std::string why;
  std::thread worker;
};

}  // namespace frontend::exporting
