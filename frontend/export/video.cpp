// The frames go into YUV 4:2:0 (colour indices through a table of their
// colours, RGB through swscale) and into the encoder, its packets into the
// container.
#include "frontend/export/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace frontend::exporting {

namespace {

std::string av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Codec {
  const char* container;  // libavformat's name
  const char* encoder;    // libavcodec's name
  // Encoder options: fast enough to keep beside the drawing, sharp enough
  // for the program's hard edges.
  std::initializer_list<std::pair<const char*, const char*>> options;
};

const Codec h264{"mp4", "libx264", {{"preset", "ultrafast"}, {"crf", "23"}}};
const Codec vp9{"webm",
                "libvpx-vp9",
                {{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"crf", "30"}}};

}  // namespace

struct VideoEncoder::State {
  ~State() {
    sws_freeContext(fitted);
    av_frame_free(&fitted_frame);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (container != nullptr) {
      if (container->pb != nullptr) avio_closep(&container->pb);
      avformat_free_context(container);
    }
  }

  bool fail(std::string reason) {
    if (why.empty()) why = std::move(reason);
    return false;
  }

  // One frame (nothing: the end) into the encoder, and every packet it
  // has ready into the file.
  bool send(const AVFrame* input) {
    int code = avcodec_send_frame(encoder, input);
    if (code < 0) return fail("encoding failed: " + av_error(code));
    for (;;) {
      code = avcodec_receive_packet(encoder, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return fail("encoding failed: " + av_error(code));
      // A frame lasts until the next; the last one tick, without which the
      // container would cut it.
      if (packet->duration == 0) packet->duration = 1;
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      code = av_interleaved_write_frame(container, packet);
      if (code < 0) return fail(av_error(code));
    }
  }

  bool ready_frame(int64_t at) {
    if (!why.empty()) return false;
    if (at <= last_at) return fail("frames out of order");
    const int code = av_frame_make_writable(frame);
    if (code < 0) return fail(av_error(code));
    frame->pts = at;
    last_at = at;
    return true;
  }

  AVFormatContext* container = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* fitted = nullptr;  // RGB of fitted_w x fitted_h into fit_w x fit_h
  AVFrame* fitted_frame = nullptr;
  int fitted_w = 0, fitted_h = 0, fit_x = 0, fit_y = 0, fit_w = 0, fit_h = 0;
  std::vector<uint8_t> pixels;
  int64_t last_at = -1;
  std::string why;
};

VideoEncoder::VideoEncoder() : state(std::make_unique<State>()) {}
VideoEncoder::~VideoEncoder() = default;
const std::string& VideoEncoder::error() const { return state->why; }

bool VideoEncoder::open(Format format, const std::string& path, int width, int height,
                        int ticks_per_second) {
  // The libraries' notes on standard error only for what went wrong.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  State& s = *state;
  const Codec& codec = format == Format::webm ? vp9 : h264;
  int code = avformat_alloc_output_context2(&s.container, nullptr, codec.container, path.c_str());
  if (code < 0) return s.fail("no " + std::string(codec.container) + " writer: " + av_error(code));
  const AVCodec* found = avcodec_find_encoder_by_name(codec.encoder);
  if (found == nullptr) return s.fail("FFmpeg has no " + std::string(codec.encoder) + " encoder");
  s.stream = avformat_new_stream(s.container, nullptr);
  s.encoder = avcodec_alloc_context3(found);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (s.stream == nullptr || s.encoder == nullptr || s.frame == nullptr || s.packet == nullptr)
    return s.fail("out of memory");
  AVCodecContext& e = *s.encoder;
  e.width = width;
  e.height = height;
  e.time_base = AVRational{1, ticks_per_second};
  e.framerate = AVRational{ticks_per_second, 1};
  e.pix_fmt = AV_PIX_FMT_YUV420P;
  e.color_range = AVCOL_RANGE_MPEG;
  e.colorspace = AVCOL_SPC_SMPTE170M;
  e.bit_rate = 0;
  // More threads than four wait on each other more than they help at the
  // program's resolutions (measured on 15 cores).
  e.thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  if (s.container->oformat->flags & AVFMT_GLOBALHEADER) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  for (const auto& [name, value] : codec.options) av_dict_set(&options, name, value, 0);
  code = avcodec_open2(s.encoder, found, &options);
  av_dict_free(&options);
  if (code < 0)
    return s.fail("cannot start the " + std::string(codec.encoder) + " encoder: " + av_error(code));
  code = avcodec_parameters_from_context(s.stream->codecpar, s.encoder);
  if (code < 0) return s.fail(av_error(code));
  s.stream->time_base = e.time_base;

  s.frame->format = AV_PIX_FMT_YUV420P;
  s.frame->width = width;
  s.frame->height = height;
  code = av_frame_get_buffer(s.frame, 0);
  if (code < 0) return s.fail(av_error(code));

  code = avio_open(&s.container->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return s.fail(av_error(code));
  AVDictionary* muxing = nullptr;
  // A film for the web starts playing before it has all come.
  if (format == Format::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
  code = avformat_write_header(s.container, &muxing);
  av_dict_free(&muxing);
  if (code < 0) return s.fail(av_error(code));
  return true;
}

namespace {

// BT.601 in limited range, each component rounded: what players expect of
// YUV without colour tags beyond the matrix and range.
struct Yuv {
  uint8_t y, cb, cr;
};

Yuv yuv_of(const uint8_t* rgb) {
  const double r = rgb[0], g = rgb[1], b = rgb[2];
  auto byte = [](double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  return {byte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
          byte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
          byte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

}  // namespace

// The colour indices straight into the planes through a table of the 256
// colours: luma a pixel, chroma the mean of each 2 x 2 block's.
bool VideoEncoder::add_indexed(const pc::vga::Picture& picture, int scale, int64_t at) {
  State& s = *state;
  const int width = s.encoder->width, height = s.encoder->height;
  if (picture.kind != pc::vga::ScreenKind::graphics || picture.width * scale != width ||
      picture.height * scale != height)
    return s.fail("the screen changed its size while a film was taken");
  if (!s.ready_frame(at)) return false;
  Yuv table[256];
  for (size_t i = 0; i < 256; ++i) table[i] = yuv_of(&picture.rgb[i * 3]);
  const uint8_t* pixels = picture.bytes.data();
  if (scale > 1) {
    enlarge(picture, scale, s.pixels);
    pixels = s.pixels.data();
  }
  AVFrame& f = *s.frame;
  for (int y = 0; y < height; y += 2) {
    const uint8_t* top = pixels + size_t(y) * size_t(width);
    const uint8_t* bottom = top + width;
    uint8_t* luma_top = f.data[0] + y * f.linesize[0];
    uint8_t* luma_bottom = luma_top + f.linesize[0];
    uint8_t* cb = f.data[1] + (y / 2) * f.linesize[1];
    uint8_t* cr = f.data[2] + (y / 2) * f.linesize[2];
    for (int x = 0; x < width; x += 2) {
      const Yuv& a = table[top[x]];
      const Yuv& b = table[top[x + 1]];
      const Yuv& c = table[bottom[x]];
      const Yuv& d = table[bottom[x + 1]];
      luma_top[x] = a.y;
      luma_top[x + 1] = b.y;
      luma_bottom[x] = c.y;
      luma_bottom[x + 1] = d.y;
      cb[x / 2] = uint8_t((a.cb + b.cb + c.cb + d.cb + 2) / 4);
      cr[x / 2] = uint8_t((a.cr + b.cr + c.cr + d.cr + 2) / 4);
    }
  }
  return s.send(s.frame);
}

bool VideoEncoder::add_rgb(const pc::Frame& rgb, int64_t at) {
  State& s = *state;
  if (rgb.width <= 0 || rgb.height <= 0) return s.fail("an empty picture");
  if (!s.ready_frame(at)) return false;
  const int width = s.encoder->width, height = s.encoder->height;
  if (s.fitted == nullptr || s.fitted_w != rgb.width || s.fitted_h != rgb.height) {
    // The largest even rectangle of the picture's proportions, centred.
    const double k = std::min(double(width) / rgb.width, double(height) / rgb.height);
    s.fit_w = std::max(2, int(rgb.width * k) & ~1);
    s.fit_h = std::max(2, int(rgb.height * k) & ~1);
    s.fit_x = ((width - s.fit_w) / 2) & ~1;
    s.fit_y = ((height - s.fit_h) / 2) & ~1;
    sws_freeContext(s.fitted);
    s.fitted = sws_getContext(rgb.width, rgb.height, AV_PIX_FMT_RGB24, s.fit_w, s.fit_h,
                              AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (s.fitted == nullptr) return s.fail("no colour conversion to YUV 4:2:0");
    // swscale writes whole vector widths: into a frame of the fitted size
    // first, then row by row into its place.
    av_frame_free(&s.fitted_frame);
    s.fitted_frame = av_frame_alloc();
    if (s.fitted_frame == nullptr) return s.fail("out of memory");
    s.fitted_frame->format = AV_PIX_FMT_YUV420P;
    s.fitted_frame->width = s.fit_w;
    s.fitted_frame->height = s.fit_h;
    const int code = av_frame_get_buffer(s.fitted_frame, 0);
    if (code < 0) return s.fail(av_error(code));
    s.fitted_w = rgb.width;
    s.fitted_h = rgb.height;
  }
  AVFrame& f = *s.frame;
  if (s.fit_w != width || s.fit_h != height) {
    // Black around: Y 16, Cb and Cr 128 in limited range.
    for (int y = 0; y < height; ++y) std::memset(f.data[0] + y * f.linesize[0], 16, size_t(width));
    for (int p = 1; p <= 2; ++p)
      for (int y = 0; y < height / 2; ++y)
        std::memset(f.data[p] + y * f.linesize[p], 128, size_t(width / 2));
  }
  const AVFrame& fitted = *s.fitted_frame;
  const uint8_t* planes[1] = {rgb.rgb.data()};
  const int strides[1] = {rgb.width * 3};
  sws_scale(s.fitted, planes, strides, 0, rgb.height, fitted.data, fitted.linesize);
  for (int p = 0; p < 3; ++p) {
    const int shift = p == 0 ? 0 : 1;
    for (int y = 0; y < s.fit_h >> shift; ++y)
      std::memcpy(f.data[p] + ((s.fit_y >> shift) + y) * f.linesize[p] + (s.fit_x >> shift),
                  fitted.data[p] + y * fitted.linesize[p], size_t(s.fit_w >> shift));
  }
  return s.send(s.frame);
}

bool VideoEncoder::finish() {
  State& s = *state;
  if (!s.why.empty()) return false;
  if (!s.send(nullptr)) return false;
  int code = av_write_trailer(s.container);
  if (code < 0) return s.fail(av_error(code));
  code = avio_closep(&s.container->pb);
  if (code < 0) return s.fail(av_error(code));
  return true;
}

namespace {

// The export's writer: one frame a tick of 1/fps s.
class VideoWriter final : public FilmWriter {
 public:
  explicit VideoWriter(const FilmShape& shape) : shape(shape) {}

  bool open(Format format, const std::string& path) {
    return video.open(format, path, shape.width * shape.scale, shape.height * shape.scale,
                      shape.fps) ||
           fail(video.error());
  }
  bool add(const pc::vga::Picture& picture) override {
    return video.add_indexed(picture, shape.scale, next++) || fail(video.error());
  }
  bool finish() override { return video.finish() || fail(video.error()); }

 private:
  FilmShape shape;
  VideoEncoder video;
  int64_t next = 0;
};

}  // namespace

std::unique_ptr<FilmWriter> open_video(Format format, const std::string& path,
                                       const FilmShape& shape, std::string& error) {
  auto writer = std::make_unique<VideoWriter>(shape);
  if (!writer->open(format, path)) {
    error = writer->error();
    return nullptr;
  }
  return writer;
}

}  // namespace frontend::exporting
