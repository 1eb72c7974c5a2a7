// MP4 (H.264) and WebM (VP9) through FFmpeg's libraries: each frame's
// colour indices, enlarged, go through swscale from the 256-colour table to
// YUV 4:2:0 (limited range, BT.601, what every player reads) and into the
// encoder; its packets into the container.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>
#include <thread>

#include "frontend/export/writer.h"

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

const Codec h264{"mp4", "libx264", {{"preset", "veryfast"}, {"crf", "18"}}};
const Codec vp9{"webm",
                "libvpx-vp9",
                {{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"crf", "30"}}};

class VideoWriter final : public FilmWriter {
 public:
  explicit VideoWriter(const FilmShape& shape)
      : shape(shape), width(shape.width * shape.scale), height(shape.height * shape.scale) {}

  ~VideoWriter() override {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (container != nullptr) {
      if (container->pb != nullptr) avio_closep(&container->pb);
      avformat_free_context(container);
    }
  }

  bool open(const Codec& codec, const std::string& path) {
    int code = avformat_alloc_output_context2(&container, nullptr, codec.container, path.c_str());
    if (code < 0) return fail("no " + std::string(codec.container) + " writer: " + av_error(code));
    const AVCodec* found = avcodec_find_encoder_by_name(codec.encoder);
    if (found == nullptr) return fail("FFmpeg has no " + std::string(codec.encoder) + " encoder");
    stream = avformat_new_stream(container, nullptr);
    encoder = avcodec_alloc_context3(found);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (stream == nullptr || encoder == nullptr || frame == nullptr || packet == nullptr)
      return fail("out of memory");
    encoder->width = width;
    encoder->height = height;
    encoder->time_base = AVRational{1, shape.fps};
    encoder->framerate = AVRational{shape.fps, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_SMPTE170M;
    encoder->bit_rate = 0;
    encoder->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
      encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : codec.options) av_dict_set(&options, name, value, 0);
    code = avcodec_open2(encoder, found, &options);
    av_dict_free(&options);
    if (code < 0)
      return fail("cannot start the " + std::string(codec.encoder) + " encoder: " + av_error(code));
    code = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (code < 0) return fail(av_error(code));
    stream->time_base = encoder->time_base;

    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    code = av_frame_get_buffer(frame, 0);
    if (code < 0) return fail(av_error(code));
    scaler = sws_getContext(width, height, AV_PIX_FMT_PAL8, width, height, AV_PIX_FMT_YUV420P,
                            SWS_POINT, nullptr, nullptr, nullptr);
    if (scaler == nullptr) return fail("no colour conversion to YUV 4:2:0");

    code = avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail(av_error(code));
    AVDictionary* muxing = nullptr;
    // A film for the web starts playing before it has all come.
    if (codec.container == std::string_view("mp4"))
      av_dict_set(&muxing, "movflags", "+faststart", 0);
    code = avformat_write_header(container, &muxing);
    av_dict_free(&muxing);
    if (code < 0) return fail(av_error(code));
    return true;
  }

  bool add(const pc::vga::Picture& picture) override {
    if (!why.empty()) return false;
    if (picture.kind != pc::vga::ScreenKind::graphics || picture.width != shape.width ||
        picture.height != shape.height)
      return fail("the screen changed its size while a film was taken");
    enlarge(picture, shape.scale, pixels);
    // swscale's palette: one native 32-bit ARGB word an entry.
    uint32_t colours[256];
    for (size_t i = 0; i < 256; ++i)
      colours[i] = 0xFF000000u | uint32_t(picture.rgb[i * 3]) << 16 |
                   uint32_t(picture.rgb[i * 3 + 1]) << 8 | picture.rgb[i * 3 + 2];
    const uint8_t* planes[2] = {pixels.data(), reinterpret_cast<const uint8_t*>(colours)};
    const int strides[2] = {width, 0};
    int code = av_frame_make_writable(frame);
    if (code < 0) return fail(av_error(code));
    sws_scale(scaler, planes, strides, 0, height, frame->data, frame->linesize);
    frame->pts = next_pts++;
    return send(frame);
  }

  bool finish() override {
    if (!why.empty()) return false;
    if (!send(nullptr)) return false;
    int code = av_write_trailer(container);
    if (code < 0) return fail(av_error(code));
    code = avio_closep(&container->pb);
    if (code < 0) return fail(av_error(code));
    return true;
  }

 private:
  // One frame (nothing: the end) into the encoder, and every packet it
  // has ready into the file.
  bool send(const AVFrame* input) {
    int code = avcodec_send_frame(encoder, input);
    if (code < 0) return fail("encoding failed: " + av_error(code));
    for (;;) {
      code = avcodec_receive_packet(encoder, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return fail("encoding failed: " + av_error(code));
      // Each frame lasts one tick: without it the container cuts the last.
      if (packet->duration == 0) packet->duration = 1;
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      code = av_interleaved_write_frame(container, packet);
      if (code < 0) return fail(av_error(code));
    }
  }

  FilmShape shape;
  int width, height;
  AVFormatContext* container = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> pixels;
  int64_t next_pts = 0;
};

}  // namespace

std::unique_ptr<FilmWriter> open_video(Format format, const std::string& path,
                                       const FilmShape& shape, std::string& error) {
  // The libraries' notes on standard error only for what went wrong.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  auto writer = std::make_unique<VideoWriter>(shape);
  if (!writer->open(format == Format::mp4 ? h264 : vp9, path)) {
    error = writer->error();
    return nullptr;
  }
  return writer;
}

}  // namespace frontend::exporting
