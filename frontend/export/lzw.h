// GIF's LZW compression of 8-bit colour indices, as giflib writes it (the
// same code widths, the same table resets), so that several frames can be
// compressed at once and handed to giflib as finished code blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontend::exporting {

// Appends the compressed `pixels` to `blocks` as GIF data sub-blocks (a
// length byte, then up to 255 bytes each), without the code size byte
// before them and the empty block after them.
void lzw_compress(const uint8_t* pixels, size_t count, std::vector<uint8_t>& blocks);

}  // namespace frontend::exporting
