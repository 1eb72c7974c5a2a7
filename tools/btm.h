// The records of a run-length coded bitmap file (KALOSKOP.BTM), as the
// graphics driver's decoder reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace btm {

// The run-length code: a byte below 128 is one pixel of that colour;
// 128 + (n - 1) followed by a colour is n pixels of it (n 1..128).
std::vector<uint8_t> run_length(const std::vector<uint8_t>& pixels);

// One record of the file: the count of bytes that follow (16 bits, low
// byte first), width, height, the coded pixels row by row.
std::vector<uint8_t> record(int width, int height, const std::vector<uint8_t>& pixels);

}  // namespace btm
