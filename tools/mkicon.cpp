// mkicon: makes the program's icons from a shot of its view. The molecule
// is cut out of the black background (which becomes transparent), centred
// in a square and scaled down by averaging, one PNG per size.
//
//   mkicon SHOT.png SIZE OUT.png [SIZE OUT.png]...
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool background(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  }
};

bool read_picture(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool write_icon(const char* path, int size, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) != 0;
}

// The square of the picture that holds everything but the background, with
// a small margin: left, top and side in pixels.
bool square_of_subject(const Picture& p, double& left, double& top, double& side) {
  int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (!p.background(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return false;
  side = std::max(x1 - x0 + 1, y1 - y0 + 1) * 1.04;
  left = (x0 + x1 + 1) / 2.0 - side / 2;
  top = (y0 + y1 + 1) / 2.0 - side / 2;
  return true;
}

// Each icon pixel averages a grid of samples of its square; background
// samples count as transparent.
std::vector<uint8_t> scaled(const Picture& p, double left, double top, double side, int size) {
  const int grid = std::clamp(int(std::ceil(side / size)) * 2, 4, 16);
  std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
  const double step = side / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      int opaque = 0;
      for (int j = 0; j < grid; ++j) {
        for (int i = 0; i < grid; ++i) {
          const int sx = int(std::floor(left + (x + (i + 0.5) / grid) * step));
          const int sy = int(std::floor(top + (y + (j + 0.5) / grid) * step));
          if (p.background(sx, sy)) continue;
          const uint8_t* c = &p.rgb[(size_t(sy) * size_t(p.width) + size_t(sx)) * 3];
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
          ++opaque;
        }
      }
      uint8_t* out = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) out[k] = opaque ? uint8_t(std::lround(sum[k] / opaque)) : 0;
      out[3] = uint8_t(std::lround(255.0 * opaque / (grid * grid)));
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: mkicon SHOT.png SIZE OUT.png [SIZE OUT.png]...\n");
    return 2;
  }
  Picture picture;
  if (!read_picture(argv[1], picture)) {
    std::fprintf(stderr, "mkicon: cannot read %s\n", argv[1]);
    return 1;
  }
  double left = 0, top = 0, side = 0;
  if (!square_of_subject(picture, left, top, side)) {
    std::fprintf(stderr, "mkicon: %s shows nothing but background\n", argv[1]);
    return 1;
  }
  for (int a = 2; a + 1 < argc; a += 2) {
    const int size = std::atoi(argv[a]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "mkicon: size %s is not between 16 and 1024\n", argv[a]);
      return 2;
    }
    if (!write_icon(argv[a + 1], size, scaled(picture, left, top, side, size))) {
      std::fprintf(stderr, "mkicon: cannot write %s\n", argv[a + 1]);
      return 1;
    }
  }
  return 0;
}
