#include "molecule/model.h"

#include <new>

#include "pc/dos/errors.h"
#include "pc/dos/files.h"

namespace molecule {

ptatom Patom[maxatoms + 1];
tbind bind[maxlines + 1];
uint16_t atomzahl = 0;
uint16_t bindzahl = 0;
pteletab element = nullptr;

void make_pointerlist() {
  for (int i = 1; i <= atomzahl && i <= maxatoms; ++i) {
    // Cleared, so that a field no line of the file sets has a defined value.
    Patom[i] = new (std::nothrow) tatom{};
    if (Patom[i] == nullptr) pc::dos::halt(pc::dos::heap_overflow);
    Patom[i]->number = uint16_t(i);
  }
}

void delete_pointerlist() {
  for (int i = (atomzahl <= maxatoms ? atomzahl : maxatoms); i >= 1; --i) {
    delete Patom[i];
    Patom[i] = nullptr;
  }
}

}  // namespace molecule
