// Readers for the molecule files users have: Alchemy (as Open Babel writes
// it) and XYZ.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"

namespace molconv {

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> t;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',') ++j;
    if (j > i) t.push_back(line.substr(i, j - i));
    i = j;
  }
  return t;
}

bool to_int(std::string_view s, long& v) {
  if (s.empty() || s.size() > 18) return false;
  std::string copy(s);
  char* end = nullptr;
  v = std::strtol(copy.c_str(), &end, 10);
  return end == copy.c_str() + copy.size();
}

bool to_real(std::string_view s, double& v) {
  if (s.empty() || s.size() > 64) return false;
  std::string copy(s);
  char* end = nullptr;
  v = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(v);
}

bool starts_with_word(std::string_view token, std::string_view word) {
  if (token.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper((unsigned char)token[i]) != word[i]) return false;
  return true;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper((unsigned char)c));
  return r;
}

std::string line_error(size_t number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

bool read_alchemy(std::string_view text, Molecule& m, std::string& error) {
  m.atoms.clear();
  m.bonds.clear();
  const std::vector<std::string_view> lines = split_lines(text);
  if (lines.empty()) {
    error = "empty file";
    return false;
  }
  const std::vector<std::string_view> head = tokens(lines[0]);
  long n = 0, nb = 0;
  if (head.size() < 4 || !to_int(head[0], n) || !starts_with_word(head[1], "ATOMS") ||
      !to_int(head[2], nb) || !starts_with_word(head[3], "BONDS") || n < 0 || nb < 0) {
    error = "not an Alchemy file: the first line must read \"N ATOMS, M BONDS\"";
    return false;
  }
  if (n > max_atoms || nb > max_bonds) {
    error = std::to_string(n) + " atoms and " + std::to_string(nb) +
            " bonds: the viewer holds at most " + std::to_string(max_atoms) + " atoms and " +
            std::to_string(max_bonds) + " bonds";
    return false;
  }
  for (long k = 1; k <= n; ++k) {
    if (size_t(k) >= lines.size()) {
      error = "the file ends after " + std::to_string(k - 1) + " of " + std::to_string(n) +
              " atom lines";
      return false;
    }
    const std::vector<std::string_view> t = tokens(lines[k]);
    long number = 0;
    Atom a;
    if (t.size() < 5 || !to_int(t[0], number) || !to_real(t[2], a.x) || !to_real(t[3], a.y) ||
        !to_real(t[4], a.z)) {
      error = line_error(k + 1, "an atom line must hold number, type, x, y, z");
      return false;
    }
    if (number != k) {
      error = line_error(k + 1, "atom " + std::to_string(k) + " is numbered " +
                                    std::to_string(number));
      return false;
    }
    a.type = std::string(t[1]);
    m.atoms.push_back(a);
  }
  for (long k = 1; k <= nb; ++k) {
    const size_t index = size_t(n + k);
    if (index >= lines.size()) {
      error = "the file ends after " + std::to_string(k - 1) + " of " + std::to_string(nb) +
              " bond lines";
      return false;
    }
    const std::vector<std::string_view> t = tokens(lines[index]);
    long number = 0, a = 0, b = 0;
    if (t.size() < 3 || !to_int(t[0], number) || !to_int(t[1], a) || !to_int(t[2], b)) {
      error = line_error(index + 1, "a bond line must hold number, first atom, second atom");
      return false;
    }
    if (a < 1 || a > n || b < 1 || b > n) {
      error = line_error(index + 1, "bond " + std::to_string(k) + " names an atom outside 1 to " +
                                        std::to_string(n));
      return false;
    }
    m.bonds.push_back({int(a), int(b), t.size() > 3 ? upper(t[3]) : std::string("SINGLE")});
  }
  return true;
}

bool read_xyz(std::string_view text, Molecule& m, std::string& error) {
  m.atoms.clear();
  m.bonds.clear();
  const std::vector<std::string_view> lines = split_lines(text);
  const std::vector<std::string_view> head = lines.empty() ? std::vector<std::string_view>{}
                                                           : tokens(lines[0]);
  long n = 0;
  if (head.size() != 1 || !to_int(head[0], n) || n < 0) {
    error = "not an XYZ file: the first line must hold the number of atoms";
    return false;
  }
  if (n > max_atoms) {
    error = std::to_string(n) + " atoms: the viewer holds at most " + std::to_string(max_atoms);
    return false;
  }
  for (long k = 1; k <= n; ++k) {
    const size_t index = size_t(k + 1);
    if (index >= lines.size()) {
      error = "the file ends after " + std::to_string(k - 1) + " of " + std::to_string(n) +
              " atom lines";
      return false;
    }
    const std::vector<std::string_view> t = tokens(lines[index]);
    Atom a;
    if (t.size() < 4 || !to_real(t[1], a.x) || !to_real(t[2], a.y) || !to_real(t[3], a.z)) {
      error = line_error(index + 1, "an atom line must hold element, x, y, z");
      return false;
    }
    a.type = element_symbol(t[0]);
    if (a.type.empty()) {
      error = line_error(index + 1, "no element in \"" + std::string(t[0]) + "\"");
      return false;
    }
    m.atoms.push_back(a);
  }
  return true;
}

bool read_molecule(std::string_view text, Format format, Molecule& m, std::string& error) {
  return format == Format::xyz ? read_xyz(text, m, error) : read_alchemy(text, m, error);
}

Format guess_format(std::string_view path, std::string_view text) {
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string ext = upper(path.substr(dot + 1));
    if (ext == "XYZ") return Format::xyz;
    if (ext == "ALC") return Format::alchemy;
  }
  const std::string first = upper(text.substr(0, text.find('\n')));
  return first.find("ATOMS") != std::string::npos ? Format::alchemy : Format::xyz;
}

}  // namespace molconv
