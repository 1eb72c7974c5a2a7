// Open Babel made ready once, before the readers are forked.
#include "library.h"

#include <openbabel/atom.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/obiter.h>
#include <openbabel/plugin.h>

namespace molconv {

void prepare_library() {
  static const bool prepared = [] {
    using namespace OpenBabel;
    OBPlugin::LoadAllPlugins();
    // A small molecule through the perceptions every reading uses: the
    // atom typer's, the aromaticity's and the ring search's tables.
    OBConversion conv;
    OBMol mol;
    if (conv.SetInFormat("smi") && conv.ReadString(&mol, "c1ccccc1C(=O)NCC(O)C#N")) {
      FOR_ATOMS_OF_MOL(a, mol) {
        a->GetType();
        a->GetHyb();
        a->IsAromatic();
        a->IsInRing();
      }
    }
    return true;
  }();
  (void)prepared;
}

}  // namespace molconv
