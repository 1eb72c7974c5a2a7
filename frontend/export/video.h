// One video stream through FFmpeg's libraries: H.264 in MP4 or VP9 in
// WebM, YUV 4:2:0 (limited range, BT.601, what every player reads), frames
// given as the screen's colour indices with their table, or as RGB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/export/writer.h"
#include "pc/host.h"

namespace frontend::exporting {

class VideoEncoder {
 public:
  VideoEncoder();
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // A film of width x height (both even) into the new file `path`, its
  // times counted in 1/`ticks_per_second` s. False, with error(), when the
  // file or the encoder cannot be opened.
  bool open(Format format, const std::string& path, int width, int height, int ticks_per_second);
  // One frame shown from tick `at` on (ticks grow from frame to frame).
  // Indices: `scale` x the picture's size must be the film's. RGB of any
  // size is fitted into the film, its proportions kept, black around.
  bool add_indexed(const pc::vga::Picture& picture, int scale, int64_t at);
  bool add_rgb(const pc::Frame& frame, int64_t at);
  // Drains the encoder and closes the file.
  bool finish();
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace frontend::exporting
