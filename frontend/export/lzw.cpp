#include "frontend/export/lzw.h"

#include <array>
#include <cstring>

namespace frontend::exporting {

namespace {

constexpr int min_code_size = 8;
constexpr uint32_t clear_code = 1u << min_code_size, end_code = clear_code + 1;
constexpr uint32_t first_free = end_code + 1, last_code = 4095;

// The string table: (prefix code, next index) -> code, open addressing in
// four times the codes it can hold, cleared at each reset. An entry holds
// its 20-bit key above its 12-bit code; all ones is empty (code 4095 is
// never given out).
class Table {
 public:
  Table() { clear(); }
  void clear() { std::memset(entries.data(), 0xFF, sizeof entries); }
  // The code of `key`, or -1.
  int find(uint32_t key) const {
    for (uint32_t at = slot(key);; at = (at + 1) & mask) {
      const uint32_t e = entries[at];
      if ((e >> 12) == key) return e == empty ? -1 : int(e & 0xFFF);
      if (e == empty) return -1;
    }
  }
  void insert(uint32_t key, uint32_t code) {
    uint32_t at = slot(key);
    while (entries[at] != empty) at = (at + 1) & mask;
    entries[at] = key << 12 | code;
  }

 private:
  static constexpr uint32_t bits = 14, mask = (1u << bits) - 1, empty = ~0u;
  static uint32_t slot(uint32_t key) { return (key * 2654435761u) >> (32 - bits); }
  std::array<uint32_t, 1u << bits> entries;
};

// Codes into bytes, lowest bit first, into sub-blocks of 255.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out(out) {}
  void put(uint32_t code, int width) {
    bits |= uint64_t(code) << count;
    count += width;
    while (count >= 8) {
      byte(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  void finish() {
    if (count > 0) byte(uint8_t(bits));
    if (block_at != npos) out[block_at] = uint8_t(out.size() - block_at - 1);
  }

 private:
  static constexpr size_t npos = size_t(-1);
  void byte(uint8_t b) {
    if (block_at == npos || out.size() - block_at - 1 == 255) {
      if (block_at != npos) out[block_at] = 255;
      block_at = out.size();
      out.push_back(0);
    }
    out.push_back(b);
  }
  std::vector<uint8_t>& out;
  uint64_t bits = 0;
  int count = 0;
  size_t block_at = npos;
};

}  // namespace

void lzw_compress(const uint8_t* pixels, size_t count, std::vector<uint8_t>& blocks) {
  static thread_local Table table;
  table.clear();
  CodeWriter writer(blocks);
  uint32_t next = first_free, limit = 1u << (min_code_size + 1);
  int width = min_code_size + 1;
  // A code goes out at the width of the moment; the width grows once the
  // next free code no longer fits, as giflib's reader expects.
  auto put = [&](uint32_t code) {
    writer.put(code, width);
    if (next >= limit && width < 12) {
      ++width;
      limit <<= 1;
    }
  };
  put(clear_code);
  if (count > 0) {
    uint32_t prefix = pixels[0];
    for (size_t i = 1; i < count; ++i) {
      const uint32_t pixel = pixels[i];
      const uint32_t key = prefix << 8 | pixel;
      const int found = table.find(key);
      if (found >= 0) {
        prefix = uint32_t(found);
        continue;
      }
      put(prefix);
      prefix = pixel;
      if (next >= last_code) {
        put(clear_code);
        next = first_free;
        width = min_code_size + 1;
        limit = 1u << width;
        table.clear();
      } else {
        table.insert(key, next++);
      }
    }
    put(prefix);
  }
  put(end_code);
  writer.finish();
}

}  // namespace frontend::exporting
