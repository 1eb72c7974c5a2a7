// Bonds by distance with metals: the library caps the bonds of an atom
// (a chromium between two benzene rings gets four of its twelve) and, with
// the metal's bonds counted, cannot give the rings their alternating bonds
// (it leaves two double and four single). Here a metal gets a bond to
// every atom within reach, and the bond orders are found without them.
#include <openbabel/atom.h>
#include <openbabel/bond.h>
#include <openbabel/elements.h>
#include <openbabel/generic.h>
#include <openbabel/mol.h>
#include <openbabel/obiter.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "reading.h"

namespace molconv::reading {

using namespace OpenBabel;

bool is_metal(unsigned z) {
  // Everything but the non-metals and the metalloids that bond as they do.
  static const std::set<unsigned> non_metals = {1,  2,  5,  6,  7,  8,  9,  10, 14, 15, 16, 17,
                                                18, 32, 33, 34, 35, 36, 51, 52, 53, 54, 85, 86};
  return z > 0 && non_metals.count(z) == 0;
}

namespace {

double reach(unsigned a, unsigned b) {
  return OBElements::GetCovalentRad(a) + OBElements::GetCovalentRad(b) + 0.45;
}

bool metal_bond(OBBond& b) {
  return is_metal(b.GetBeginAtom()->GetAtomicNum()) || is_metal(b.GetEndAtom()->GetAtomicNum());
}

// Rings, aromaticity and atom types found before, with the metals' bonds,
// are found again.
void forget_perceptions(OBMol& mol) {
  mol.DeleteData(OBGenericDataType::RingData);
  mol.SetSSSRPerceived(false);
  mol.SetLSSRPerceived(false);
  mol.SetRingAtomsAndBondsPerceived(false);
  mol.SetRingTypesPerceived(false);
  mol.SetAromaticPerceived(false);
  mol.SetAtomTypesPerceived(false);
  mol.SetHybridizationPerceived(false);
  mol.SetClosureBondsPerceived(false);
}

}  // namespace

size_t connect(OBMol& mol, bool keep_listed, std::vector<std::pair<int, int>>& aromatic) {
  // The file's own bonds stay; of those perceived here, the metals' go,
  // to be made again below without a cap.
  std::set<std::pair<int, int>> listed;
  if (keep_listed) FOR_BONDS_OF_MOL(b, mol)
  listed.insert(std::minmax(int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx())));
  mol.ConnectTheDots();
  std::vector<std::pair<int, int>> metal_pairs;
  {
    std::vector<OBBond*> perceived_metal;
    FOR_BONDS_OF_MOL(b, mol) {
      const std::pair<int, int> key =
          std::minmax(int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx()));
      if (metal_bond(*b) && !listed.count(key)) perceived_metal.push_back(&*b);
    }
    for (OBBond* b : perceived_metal) mol.DeleteBond(b);
  }
  std::vector<OBAtom*> metals, atoms;
  FOR_ATOMS_OF_MOL(a, mol) {
    atoms.push_back(&*a);
    if (is_metal(a->GetAtomicNum())) metals.push_back(&*a);
  }
  for (OBAtom* m : metals)
    for (OBAtom* a : atoms) {
      if (a == m || (is_metal(a->GetAtomicNum()) && a->GetIdx() < m->GetIdx())) continue;
      const double r = reach(m->GetAtomicNum(), a->GetAtomicNum());
      const double d2 = m->GetVector().distSq(a->GetVector());
      if (d2 > 0.16 && d2 < r * r && mol.GetBond(m, a) == nullptr)
        metal_pairs.push_back(std::minmax(int(m->GetIdx()), int(a->GetIdx())));
    }
  // Bond orders from the rest: a ring bound to a metal is still a ring of
  // alternating (aromatic) bonds. The metals' listed bonds are set aside
  // for it as well.
  std::vector<std::pair<std::pair<int, int>, int>> set_aside;
  {
    std::vector<OBBond*> listed_metal;
    FOR_BONDS_OF_MOL(b, mol) if (metal_bond(*b)) listed_metal.push_back(&*b);
    for (OBBond* b : listed_metal) {
      set_aside.push_back(
          {{int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx())}, int(b->GetBondOrder())});
      mol.DeleteBond(b);
    }
  }
  forget_perceptions(mol);
  mol.PerceiveBondOrders();
  forget_perceptions(mol);
  aromatic.clear();
  FOR_BONDS_OF_MOL(b, mol)
  if (b->IsAromatic())
    aromatic.push_back(std::minmax(int(b->GetBeginAtomIdx()), int(b->GetEndAtomIdx())));
  for (const auto& [pair, order] : set_aside) mol.AddBond(pair.first, pair.second, order);
  for (const auto& [a, b] : metal_pairs) mol.AddBond(a, b, 1);
  return metal_pairs.size();
}

double overlap(OBMol& mol) {
  std::vector<OBAtom*> atoms;
  FOR_ATOMS_OF_MOL(a, mol) atoms.push_back(&*a);
  double closest = -1;
  for (size_t i = 0; i < atoms.size(); ++i)
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const double d2 = atoms[i]->GetVector().distSq(atoms[j]->GetVector());
      if (d2 < 0.25 && (closest < 0 || d2 < closest * closest)) closest = std::sqrt(d2);
    }
  return closest;
}

}  // namespace molconv::reading
