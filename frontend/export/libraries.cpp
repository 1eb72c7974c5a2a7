// FFmpeg's libraries and giflib, loaded when the first film is made rather
// than mapped into every start: with what they bring along (codecs, TLS,
// SVG, ...) they would hold about as much memory as the rest of the
// program. Each function the writers call is defined here under its own
// name and goes on to the library's, found on its first call. When a
// library cannot be loaded the calls fail as the library's would, and one
// line on standard error says which library is missing.
#include <dlfcn.h>

extern "C" {
#include <gif_lib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// One shared library and the state of its loading, which changes only in find, under the lock.
struct Library {
  // A soname carries the ABI version, so the library opened agrees with the struct layouts of the
  // headers compiled in here.
  const char* soname;  // the one the build was made against (from CMake)
  // Never closed: the addresses cached by FORWARD point into the library and must stay valid as
  // long as calls can come.
  void* handle = nullptr;
  // Set before the attempt and kept after a failure, so a missing library is searched for and
  // reported once, not on every forwarded call.
  bool tried = false;
};

Library avcodec{KALOSKOP_SONAME_AVCODEC};
Library avformat{KALOSKOP_SONAME_AVFORMAT};
// The other FFmpeg libraries depend on avutil too. The loader keeps one copy per soname, so a
// frame allocated through this handle can be passed to functions found through the others.
Library avutil{KALOSKOP_SONAME_AVUTIL};
Library swscale{KALOSKOP_SONAME_SWSCALE};
Library gif{KALOSKOP_SONAME_GIF};

// Guards the state of each Library and the missing text. It is not recursive, so find must not
// call missing_text while holding it.
std::mutex loading;
// A later failure of another library overwrites it, so it tells of the latest one.
std::string missing;  // "cannot load ...", once one could not be loaded

// Returns the address of `name` in `lib`, opening the library at the first request, or null when
// the library or the function is absent. Threads that ask at once wait for a single load. FORWARD
// does not cache null, so a function that was not found comes back here on its next call, where
// `tried` spares another dlopen.
void* find(Library& lib, const char* name) {
  std::lock_guard<std::mutex> lock(loading);
  if (!lib.tried) {
    lib.tried = true;
    // RTLD_NOW resolves the library's functions at once, so an unusable one fails here, where it
    // can be reported, and not in the middle of a film. RTLD_LOCAL keeps its names out of the
    // lookup of libraries loaded later.
    lib.handle = dlopen(lib.soname, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
      // dlerror hands over its text once and may return null, which must not reach std::string.
      const char* why = dlerror();
      missing = std::string("cannot load ") + lib.soname +
                (why != nullptr ? std::string(": ") + why : "");
      std::fprintf(stderr, "kaloskop: films need %s (%s)\n", lib.soname, missing.c_str());
    }
  }
  // Searching through the handle finds the library's own function. A lookup across the whole
  // program could find the forwarding function of the same name defined here, which would then
  // call itself.
  return lib.handle != nullptr ? dlsym(lib.handle, name) : nullptr;
}

const char* missing_text() {
  std::lock_guard<std::mutex> lock(loading);
  // The fixed text serves when no load has failed but dlsym did not find the function.
  return missing.empty() ? "a library function is missing" : missing.c_str();
}

}  // namespace

// Defines `name` to call the library's own, or to return `failed` (which
// may use the parameters) when there is none.
#define FORWARD(lib, ret, name, params, args, failed) \
  extern "C" ret name params {                        \
    static std::atomic<void*> real{nullptr};          \
    void* f = real.load(std::memory_order_acquire);   \
    if (f == nullptr) {                               \
      f = find(lib, #name);                           \
      if (f == nullptr) return failed;                \
      real.store(f, std::memory_order_release);       \
    }                                                 \
    return reinterpret_cast<ret(*) params>(f) args;   \
  }

#define NOTHING

// Negative, as FFmpeg's error codes are, so a test for a result below 0 catches a missing library
// too.
constexpr int av_missing = AVERROR(ENOSYS);

// The last argument of an entry is what its caller gets without the library: null from allocators,
// GIF_ERROR from giflib's writing calls, a bare return where it is NOTHING. Some also set an
// output: avformat_alloc_output_context2 nulls *ctx, EGifOpen fills *error if given, av_strerror
// writes the missing text and returns 0. Signatures must match the library's, as an address from
// dlsym carries no type. Two threads may look up one function at once; both store the same
// address.
FORWARD(avutil, void, av_dict_free, (AVDictionary * *m), (m), NOTHING)
FORWARD(avutil, int, av_dict_set,
        (AVDictionary * *pm, const char* key, const char* value, int flags),
        (pm, key, value, flags), av_missing)
FORWARD(avutil, AVFrame*, av_frame_alloc, (void), (), nullptr)
FORWARD(avutil, void, av_frame_free, (AVFrame * *frame), (frame), NOTHING)
FORWARD(avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align), av_missing)
FORWARD(avutil, int, av_frame_make_writable, (AVFrame * frame), (frame), av_missing)
FORWARD(avutil, void, av_log_set_level, (int level), (level), NOTHING)
FORWARD(avutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size),
        (errnum, errbuf, errbuf_size),
        (std::snprintf(errbuf, errbuf_size, "%s", missing_text()), 0))

FORWARD(avcodec, AVPacket*, av_packet_alloc, (void), (), nullptr)
FORWARD(avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt), NOTHING)
FORWARD(avcodec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
        (pkt, tb_src, tb_dst), NOTHING)
FORWARD(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
FORWARD(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name), nullptr)
FORWARD(avcodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx), NOTHING)
FORWARD(avcodec, int, avcodec_open2,
        (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
        (avctx, codec, options), av_missing)
FORWARD(avcodec, int, avcodec_parameters_from_context,
        (AVCodecParameters * par, const AVCodecContext* codec), (par, codec), av_missing)
FORWARD(avcodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt),
        (avctx, avpkt), av_missing)
FORWARD(avcodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame),
        (avctx, frame), av_missing)

FORWARD(avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt),
        av_missing)
FORWARD(avformat, int, av_write_trailer, (AVFormatContext * s), (s), av_missing)
FORWARD(avformat, int, avformat_alloc_output_context2,
        (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
         const char* filename),
        (ctx, oformat, format_name, filename), (*ctx = nullptr, av_missing))
FORWARD(avformat, void, avformat_free_context, (AVFormatContext * s), (s), NOTHING)
FORWARD(avformat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c),
        nullptr)
FORWARD(avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options),
        (s, options), av_missing)
FORWARD(avformat, int, avio_closep, (AVIOContext * *s), (s), av_missing)
FORWARD(avformat, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags),
        av_missing)

FORWARD(swscale, void, sws_freeContext, (struct SwsContext * swsContext), (swsContext), NOTHING)
FORWARD(swscale, struct SwsContext*, sws_getContext,
        (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
         enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
         const double* param),
        (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)
FORWARD(swscale, int, sws_scale,
        (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[],
         int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
        (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), av_missing)

FORWARD(gif, int, EGifCloseFile, (GifFileType * file, int* error), (file, error), GIF_ERROR)
FORWARD(gif, size_t, EGifGCBToExtension, (const GraphicsControlBlock* gcb, GifByteType* extension),
        (gcb, extension), 0)
FORWARD(gif, GifFileType*, EGifOpen, (void* user, OutputFunc write, int* error),
        (user, write, error), (error != nullptr ? * error = E_GIF_ERR_OPEN_FAILED : 0, nullptr))
FORWARD(gif, int, EGifPutCode, (GifFileType * file, int size, const GifByteType* block),
        (file, size, block), GIF_ERROR)
FORWARD(gif, int, EGifPutCodeNext, (GifFileType * file, const GifByteType* block), (file, block),
        GIF_ERROR)
FORWARD(gif, int, EGifPutExtension,
        (GifFileType * file, const int code, const int length, const void* extension),
        (file, code, length, extension), GIF_ERROR)
FORWARD(gif, int, EGifPutExtensionBlock,
        (GifFileType * file, const int length, const void* extension), (file, length, extension),
        GIF_ERROR)
FORWARD(gif, int, EGifPutExtensionLeader, (GifFileType * file, const int code), (file, code),
        GIF_ERROR)
FORWARD(gif, int, EGifPutExtensionTrailer, (GifFileType * file), (file), GIF_ERROR)
FORWARD(gif, int, EGifPutImageDesc,
        (GifFileType * file, const int left, const int top, const int width, const int height,
         const bool interlace, const ColorMapObject* map),
        (file, left, top, width, height, interlace, map), GIF_ERROR)
FORWARD(gif, int, EGifPutScreenDesc,
        (GifFileType * file, const int width, const int height, const int resolution,
         const int background, const ColorMapObject* map),
        (file, width, height, resolution, background, map), GIF_ERROR)
FORWARD(gif, void, EGifSetGifVersion, (GifFileType * file, const bool gif89), (file, gif89),
        NOTHING)
FORWARD(gif, const char*, GifErrorString, (int code), (code), missing_text())
FORWARD(gif, void, GifFreeMapObject, (ColorMapObject * map), (map), NOTHING)
FORWARD(gif, ColorMapObject*, GifMakeMapObject, (int count, const GifColorType* colours),
        (count, colours), nullptr)
