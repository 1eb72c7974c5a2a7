// Element symbols for the atom types of Alchemy files and the element
// fields of XYZ files.
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "convert.h"

namespace molconv {

namespace {

// Symbols by atomic number (index 0 unused).
constexpr std::array<std::string_view, 119> symbols = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// Alchemy types whose letters are not an element symbol of their own (or
// would read as the wrong one: CAR is no calcium, NAR and NAM no sodium,
// NPL3 no neptunium).
struct TypeName {
  std::string_view letters, symbol;
};
constexpr TypeName hybrid_types[] = {
    {"CAR", "C"}, {"NPL", "N"}, {"NAM", "N"}, {"NAR", "N"}, {"SO", "S"},
    {"LP", "Lp"}, {"DU", "Du"},
};

std::string proper_case(std::string_view s) {
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = char(i == 0 ? std::toupper((unsigned char)r[i]) : std::tolower((unsigned char)r[i]));
  return r;
}

bool is_symbol(std::string_view s) {
  for (std::string_view e : symbols)
    if (!e.empty() && e == s) return true;
  return false;
}

}  // namespace

std::string element_symbol(std::string_view type) {
  size_t n = 0;
  while (n < type.size() && std::isalpha((unsigned char)type[n])) ++n;
  if (n == 0) {
    // An XYZ file may give the atomic number instead.
    int number = 0;
    size_t k = 0;
    while (k < type.size() && k < 3 && std::isdigit((unsigned char)type[k]))
      number = number * 10 + (type[k++] - '0');
    if (k > 0 && k == type.size() && number >= 1 && number < int(symbols.size()))
      return std::string(symbols[number]);
    return "";
  }
  std::string letters = proper_case(type.substr(0, n));
  std::string upper = letters;
  for (char& c : upper) c = char(std::toupper((unsigned char)c));
  for (const TypeName& t : hybrid_types)
    if (upper == t.letters) return std::string(t.symbol);
  if (letters.size() <= 2 && is_symbol(letters)) return letters;
  if (is_symbol(letters.substr(0, 1))) return letters.substr(0, 1);
  if (is_symbol(letters.substr(0, 2))) return letters.substr(0, 2);
  return letters.substr(0, 2);
}

}  // namespace molconv
