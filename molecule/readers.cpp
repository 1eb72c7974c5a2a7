#include "molecule/readers.h"

#include "pc/dos/errors.h"

namespace molecule {

std::string refusal;
bool open_refused = false;

bool reject(pc::dos::TextFile& file, std::string_view message) {
  refusal = message;
  open_refused = false;
  pc::dos::check(pc::dos::close_text(file));
  return false;
}

bool open_molecule(pc::dos::TextFile& file, std::string_view name) {
  refusal.clear();
  open_refused = false;
  const uint16_t error = pc::dos::open_text(file, name);
  if (error == 0) return true;
  refusal = "cannot open " + std::string(name) + ": " + pc::dos::open_failure(name, error);
  open_refused = true;
  return false;
}

}  // namespace molecule
