// Feeds arbitrary text to the converter's selections in a structure file
// (PDB, PQR, mmCIF, GRO), with the selections the first byte picks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  using molconv::reading::Structure;
  const uint8_t pick = data[0], letter = data[1];
  static const Structure kinds[] = {Structure::pdb, Structure::pqr, Structure::mmcif,
                                    Structure::gro};
  molconv::ReadOptions o;
  o.all_models = pick & 4;
  o.model = (pick & 8) ? 2 : 0;
  o.no_water = pick & 16;
  o.no_hydrogens = pick & 32;
  if (pick & 64) o.chains = {std::string(1, char(letter))};
  if (pick & 128) o.altloc = char(letter);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<molconv::reading::Piece> pieces;
  std::string error;
  molconv::reading::select(kinds[pick & 3], text, o, pieces, error);
  return 0;
}
