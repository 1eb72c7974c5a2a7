#include "molecule/readers.h"

#include "pc/dos/errors.h"

namespace molecule {

std::string refusal;

bool reject(pc::dos::TextFile& file, std::string_view message) {
  refusal = message;
  pc::dos::check(pc::dos::close_text(file));
  return false;
}

}  // namespace molecule
