// What a molecule reader leaves behind, checked: a refusal says why and
// holds no records; an accepted file fits the lists, its atoms are numbered
// in file order, and every bond joins two of its atoms or none.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "molecule/model.h"
#include "molecule/readers.h"

namespace fuzzpc {

inline void check_read(const molecule::ReadResult& result) {
  if (!result.read) {
    FUZZ_CHECK(!result.refusal.empty());
    FUZZ_CHECK(std::all_of(molecule::Patom + 1, molecule::Patom + 1 + molecule::maxatoms,
                           [](molecule::ptatom a) { return a == nullptr; }));
    return;
  }
  FUZZ_CHECK(result.refusal.empty() && !result.not_opened);
  FUZZ_CHECK(molecule::atomzahl <= molecule::maxatoms && molecule::bindzahl <= molecule::maxlines);
  for (int i = 1; i <= molecule::atomzahl; ++i) {
    const molecule::tatom& a = *molecule::Patom[i];
    FUZZ_CHECK(a.number == i);
    FUZZ_CHECK(a.element.size() <= 4);
  }
  std::vector<molecule::ptatom> atoms(molecule::Patom + 1,
                                      molecule::Patom + 1 + molecule::atomzahl);
  std::sort(atoms.begin(), atoms.end(), std::less<molecule::ptatom>());
  const auto is_atom = [&atoms](molecule::ptatom a) {
    return std::binary_search(atoms.begin(), atoms.end(), a, std::less<molecule::ptatom>());
  };
  for (int b = 1; b <= molecule::bindzahl; ++b) {
    const molecule::tbind& bond = molecule::bind[b];
    FUZZ_CHECK(bond.p1 == nullptr || is_atom(bond.p1));
    FUZZ_CHECK(bond.p2 == nullptr || is_atom(bond.p2));
  }
}

}  // namespace fuzzpc
