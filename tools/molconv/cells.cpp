// A crystal's unit cell, built from the atoms a file lists and its
// symmetry: the molecules of a molecular crystal whole, a solid cut at the
// cell's faces.
#include <openbabel/atom.h>
#include <openbabel/bond.h>
#include <openbabel/elements.h>
#include <openbabel/generic.h>
#include <openbabel/math/spacegroup.h>
#include <openbabel/mol.h>
#include <openbabel/obiter.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "reading.h"

namespace molconv::reading {

using namespace OpenBabel;

namespace {

OBUnitCell* cell_of(OBMol& mol) {
  return static_cast<OBUnitCell*>(mol.GetData(OBGenericDataType::UnitCell));
}

int symmetry_operations(const OBUnitCell& cell) {
  const SpaceGroup* group = cell.GetSpaceGroup();
  if (group == nullptr) return 0;
  transform3dIterator it;
  int n = 0;
  for (const transform3d* t = group->BeginTransform(it); t != nullptr; t = group->NextTransform(it))
    ++n;
  return n;
}

// Open Babel's rule for a bond by distance: covalent radii plus 0.45
// angstrom, and no closer than 0.4.
double reach(unsigned a, unsigned b) {
  return OBElements::GetCovalentRad(a) + OBElements::GetCovalentRad(b) + 0.45;
}

std::string count(size_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

using Shift = std::array<int, 3>;

// A bond of the periodic structure: atom b's image moved by `shift` cells
// is bonded to atom a.
struct Edge {
  size_t a, b;
  Shift shift;
};

// Every bond by distance between the cell's atoms and their images in the
// 26 cells around.
std::vector<Edge> periodic_bonds(const std::vector<OBAtom*>& atoms,
                                 const std::vector<vector3>& fractional, const OBUnitCell& cell) {
  std::vector<Edge> edges;
  for (size_t i = 0; i < atoms.size(); ++i)
    for (size_t j = i; j < atoms.size(); ++j) {
      const double r = reach(atoms[i]->GetAtomicNum(), atoms[j]->GetAtomicNum());
      for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
          for (int z = -1; z <= 1; ++z) {
            if (i == j && (x > 0 || (x == 0 && (y > 0 || (y == 0 && z >= 0)))))
              continue;  // an atom and its own image: each pair once, never itself
            const vector3 d =
                cell.FractionalToCartesian(fractional[j] + vector3(x, y, z) - fractional[i]);
            const double d2 = d.length_2();
            if (d2 > 0.16 && d2 < r * r) edges.push_back({i, j, {x, y, z}});
          }
    }
  return edges;
}

// The solid's cell: atoms on the faces, edges and corners also shown on the
// far side (as pictures of unit cells show them), bonds by distance inside.
void cut_cell(OBMol& mol, const OBUnitCell& cell, size_t& repeated) {
  constexpr double edge = 1e-3;
  std::vector<std::pair<unsigned, vector3>> images;
  FOR_ATOMS_OF_MOL(a, mol) {
    const vector3 f = cell.CartesianToFractional(a->GetVector());
    double w[3] = {f.x(), f.y(), f.z()};
    for (double& v : w) {
      v -= std::floor(v);
      if (v > 1 - edge) v -= 1;
    }
    // Just below 1 counts as 0: the atom moves there, its image to 1.
    a->SetVector(cell.FractionalToCartesian(vector3(w[0], w[1], w[2])));
    for (int mask = 1; mask < 8; ++mask) {
      double g[3] = {w[0], w[1], w[2]};
      bool on_edges = true;
      for (int k = 0; k < 3; ++k)
        if (mask & (1 << k)) {
          if (std::fabs(g[k]) > edge) on_edges = false;
          g[k] += 1;
        }
      if (on_edges)
        images.push_back(
            {a->GetAtomicNum(), cell.FractionalToCartesian(vector3(g[0], g[1], g[2]))});
    }
  }
  for (const auto& [z, where] : images) {
    OBAtom* atom = mol.NewAtom();
    atom->SetAtomicNum(z);
    atom->SetVector(where);
  }
  repeated = images.size();
  // Bonds by distance without the library's cap on bonds per atom, which
  // would leave an ionic lattice (each Na among six Cl) with one bond per ion.
  std::vector<OBAtom*> atoms;
  FOR_ATOMS_OF_MOL(a, mol) atoms.push_back(&*a);
  for (size_t i = 0; i < atoms.size(); ++i)
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const double r = reach(atoms[i]->GetAtomicNum(), atoms[j]->GetAtomicNum());
      const double d2 = atoms[i]->GetVector().distSq(atoms[j]->GetVector());
      if (d2 > 0.16 && d2 < r * r && mol.GetBond(atoms[i], atoms[j]) == nullptr)
        mol.AddBond(int(atoms[i]->GetIdx()), int(atoms[j]->GetIdx()), 1);
    }
}

// Fractional coordinates brought into [0, 1), those within 1e-6 of a
// face onto it.
vector3 wrapped(const vector3& f) {
  double w[3] = {std::fmod(f.x(), 1.0), std::fmod(f.y(), 1.0), std::fmod(f.z(), 1.0)};
  for (double& v : w) {
    if (v < 0) v += 1;
    if (v > 0.999999) v -= 1;
    if (v > 1 - 1e-6 || v < 1e-6) v = 0;
  }
  return vector3(w[0], w[1], w[2]);
}

// Two fractional positions that are one site of the lattice.
bool same_site(const vector3& a, const vector3& b) {
  vector3 d = wrapped(b) - wrapped(a);
  double w[3] = {d.x(), d.y(), d.z()};
  for (double& v : w) {
    if (v < -0.5) v += 1;
    if (v > 0.5) v -= 1;
  }
  return vector3(w[0], w[1], w[2]).length_2() < 1e-3;
}

// The cell filled from the listed atoms by the symmetry operations, as the
// library's own cell filling does it ("strict": every image moved into the
// cell; an image on a site taken already left out), but in the listed
// atoms' order, each atom's images in the operations' order. (The
// library's walks its atoms in the order of their memory addresses, which
// depend on what the process read before.)
void fill_cell(OBMol& mol, const OBUnitCell& cell) {
  const SpaceGroup* group = cell.GetSpaceGroup();
  if (group == nullptr) return;
  std::vector<OBAtom*> listed;
  FOR_ATOMS_OF_MOL(a, mol) listed.push_back(&*a);
  for (OBAtom* atom : listed) {
    const vector3 at = cell.CartesianToFractional(atom->GetVector());
    std::vector<vector3> images;
    transform3dIterator it;
    for (const transform3d* t = group->BeginTransform(it); t != nullptr;
         t = group->NextTransform(it))
      images.push_back(wrapped(transform3d(*t) * at));
    for (size_t i = 1; i < images.size(); ++i) {
      bool again = false;
      for (size_t j = 0; j < i && !again; ++j) again = same_site(images[i], images[j]);
      if (again) continue;
      const vector3 place = cell.FractionalToCartesian(images[i]);
      bool taken = false;
      FOR_ATOMS_OF_MOL(a, mol) {
        if ((a->GetVector() - place).length_2() < 1e-4) {
          taken = true;
          break;
        }
      }
      if (taken) continue;
      OBAtom* image = mol.NewAtom();
      image->Duplicate(atom);
      image->SetVector(place);
    }
  }
}

}  // namespace

std::string placeholder_cell(OBMol& mol) {
  OBUnitCell* cell = cell_of(mol);
  if (cell == nullptr) return {};
  const double a = cell->GetA(), b = cell->GetB(), c = cell->GetC();
  if (a >= 2 && b >= 2 && c >= 2) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%.4g x %.4g x %.4g", a, b, c);
  return text;
}

bool build_cell(OBMol& mol, std::string& note) {
  OBUnitCell* found = cell_of(mol);
  if (found == nullptr || mol.NumAtoms() == 0) return false;
  const OBUnitCell cell = *found;
  const size_t listed = mol.NumAtoms();
  const int operations = symmetry_operations(cell);
  // Special positions make it fewer; never more.
  const size_t most = listed * size_t(std::max(operations, 1));
  if (most > size_t(2 * max_atoms)) {
    note = "no unit cell built: from the " + count(listed, "atom", "atoms") + " the file lists, " +
           std::to_string(operations) + " symmetry operations would make up to " + grouped(most) +
           ", far over the viewer's " + std::to_string(max_atoms) +
           "; the atoms are shown as the file lists them";
    return false;
  }
  const OBMol as_listed = mol;  // to go back to when the cell is over the limits
  if (operations > 1) fill_cell(mol, cell);
  while (mol.NumBonds() > 0) mol.DeleteBond(mol.GetBond(mol.NumBonds() - 1));

  std::vector<OBAtom*> atoms;
  std::vector<vector3> fractional;
  FOR_ATOMS_OF_MOL(a, mol) {
    vector3 f = cell.CartesianToFractional(a->GetVector());
    double w[3] = {f.x(), f.y(), f.z()};
    for (double& v : w) {
      v -= std::floor(v);
      if (v > 1 - 1e-6) v -= 1;
    }
    atoms.push_back(&*a);
    fractional.push_back(vector3(w[0], w[1], w[2]));
  }
  const std::vector<Edge> edges = periodic_bonds(atoms, fractional, cell);

  // Molecules: the atoms bonded together, each placed relative to the first
  // found; a bond that comes back to an atom in another cell means the
  // bonds run on without end (a network or an ionic lattice: a solid).
  std::vector<std::vector<std::pair<size_t, Shift>>> next(atoms.size());
  for (const Edge& e : edges) {
    next[e.a].push_back({e.b, e.shift});
    next[e.b].push_back({e.a, {-e.shift[0], -e.shift[1], -e.shift[2]}});
  }
  std::vector<int> molecule(atoms.size(), -1);
  std::vector<Shift> place(atoms.size(), Shift{0, 0, 0});
  bool solid = false;
  int molecules = 0;
  for (size_t start = 0; start < atoms.size() && !solid; ++start) {
    if (molecule[start] >= 0) continue;
    std::vector<size_t> todo = {start};
    molecule[start] = molecules;
    while (!todo.empty() && !solid) {
      const size_t i = todo.back();
      todo.pop_back();
      for (const auto& [j, s] : next[i]) {
        const Shift p = {place[i][0] + s[0], place[i][1] + s[1], place[i][2] + s[2]};
        if (molecule[j] < 0) {
          molecule[j] = molecules;
          place[j] = p;
          todo.push_back(j);
        } else if (place[j] != p) {
          solid = true;
          break;
        }
      }
    }
    ++molecules;
  }
  if (solid || edges.empty()) {
    size_t repeated = 0;
    cut_cell(mol, cell, repeated);
    note = "a crystal: one unit cell from the " + count(listed, "atom", "atoms") +
           " the file lists: " + count(mol.NumAtoms() - repeated, "atom", "atoms") + " and " +
           std::to_string(repeated) + " repeated on the far faces, edges and corners";
  } else {
    // Each molecule moved by whole cells so that its centre lies in the cell.
    std::vector<vector3> sum(size_t(molecules), vector3(0, 0, 0));
    std::vector<size_t> members(size_t(molecules), 0);
    for (size_t i = 0; i < atoms.size(); ++i) {
      sum[size_t(molecule[i])] += fractional[i] + vector3(place[i][0], place[i][1], place[i][2]);
      ++members[size_t(molecule[i])];
    }
    for (size_t i = 0; i < atoms.size(); ++i) {
      const vector3 centre = sum[size_t(molecule[i])] / double(members[size_t(molecule[i])]);
      const vector3 into(std::floor(centre.x() + 1e-9), std::floor(centre.y() + 1e-9),
                         std::floor(centre.z() + 1e-9));
      atoms[i]->SetVector(cell.FractionalToCartesian(
          fractional[i] + vector3(place[i][0], place[i][1], place[i][2]) - into));
    }
    for (const Edge& e : edges)
      if (mol.GetBond(atoms[e.a], atoms[e.b]) == nullptr)
        mol.AddBond(int(atoms[e.a]->GetIdx()), int(atoms[e.b]->GetIdx()), 1);
    note = "a molecular crystal: one unit cell from the " + count(listed, "atom", "atoms") +
           " the file lists: " + count(size_t(molecules), "whole molecule", "whole molecules") +
           " of " + count(atoms.size(), "atom", "atoms") +
           ", each whose centre lies in the cell, bonds followed across its faces";
  }
  if (mol.NumAtoms() > size_t(max_atoms)) {
    const size_t in_cell = mol.NumAtoms();
    mol = as_listed;
    note = "no unit cell built: it holds " + count(in_cell, "atom", "atoms") +
           ", over the viewer's " + std::to_string(max_atoms) +
           "; the atoms are shown as the file lists them";
    return false;
  }
  mol.DeleteData(OBGenericDataType::UnitCell);
  mol.SetPeriodicMol(false);
  // The atoms added take their place in the molecule's coordinate array,
  // which the library's deletions of atoms rely on.
  mol.BeginModify();
  mol.EndModify(false);
  return true;
}

}  // namespace molconv::reading
