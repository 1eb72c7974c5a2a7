#include "tools/btm.h"

#include <cstddef>

namespace btm {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> run_length(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size();) {
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    // A single pixel below 128 is its own code; a colour of 128 or more
    // could be read as a run and goes as a run of one.
    if (run == 1 && pixels[i] < 128) {
      out.push_back(pixels[i]);
    } else {
      out.push_back(uint8_t(128 + run - 1));
      out.push_back(pixels[i]);
    }
    i += run;
  }
  return out;
}

std::vector<uint8_t> record(int width, int height, const std::vector<uint8_t>& pixels) {
  const std::vector<uint8_t> coded = run_length(pixels);
  std::vector<uint8_t> out;
  put16(out, uint32_t(coded.size() + 4));
  put16(out, uint32_t(width));
  put16(out, uint32_t(height));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

}  // namespace btm
