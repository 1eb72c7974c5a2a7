/*
 * Builds the results both readers return and opens their input; once open_molecule succeeds, the
 * reader must close the file, either through reject or itself before accepted.
 */
#include "molecule/readers.h"

#include "pc/dos/errors.h"

namespace molecule {

ReadResult accepted() {
  ReadResult result;
  result.read = true;
  return result;
}

ReadResult reject(pc::dos::TextFile& file, std::string_view message) {
  pc::dos::check(pc::dos::close_text(file));
  ReadResult result;
  result.refusal = message;
  return result;
}

bool open_molecule(pc::dos::TextFile& file, std::string_view name, ReadResult& refused) {
  const uint16_t error = pc::dos::open_text(file, name);
  if (error == 0) return true;
  // Clears whatever the caller's result held, so read is false here.
  refused = ReadResult{};
  refused.refusal = "cannot open " + std::string(name) + ": " + pc::dos::open_failure(name, error);
  refused.not_opened = true;
  return false;
}

}  // namespace molecule
