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
    // Small molecules through what most readings do, so that the tables
    // the library fills on first use (atom types, aromaticity, bond
    // orders, stereo) are filled here: a SMILES string, and a 3-D file
    // without bonds (formaldehyde) whose bonds and orders are perceived.
    OBConversion conv;
    OBMol mol;
    if (conv.SetInFormat("smi") && conv.ReadString(&mol, "c1ccccc1C(=O)NC[C@H](O)C#N")) {
      FOR_ATOMS_OF_MOL(a, mol) {
        a->GetType();
        a->GetHyb();
        a->IsAromatic();
        a->IsInRing();
      }
    }
    mol.Clear();
    if (conv.SetInFormat("xyz") &&
        conv.ReadString(&mol, "4\n\nC 0 0 0\nO 1.21 0 0\nH -0.55 0.94 0\nH -0.55 -0.94 0\n")) {
      mol.ConnectTheDots();
      mol.PerceiveBondOrders();
      FOR_ATOMS_OF_MOL(a, mol) a->GetType();
    }
    return true;
  }();
  (void)prepared;
}

}  // namespace molconv
