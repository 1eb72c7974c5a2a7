#include "frontend/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace frontend {

namespace {

// libpng's own reports would go to standard error beside ours, which says
// what failed in the caller's words: an error only ends the encoding.
[[noreturn]] void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warned(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in the
// frame that calls setjmp.
bool encode(FILE* file, const pc::Frame& frame) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, frame.rgb.data() + size_t(y) * size_t(frame.width) * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const pc::Frame& frame, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() < size_t(frame.width) * size_t(frame.height) * 3) {
    error = "no picture to write";
    return false;
  }
  const std::string partial = path + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool encoded = encode(file, frame);
  const int encode_errno = errno;  // a failed write says why here
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    error = encoded             ? std::strerror(errno)
            : encode_errno != 0 ? std::strerror(encode_errno)
                                : "PNG encoding failed";
    std::remove(partial.c_str());
    return false;
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace frontend
