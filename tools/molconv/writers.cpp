// Writers of the viewer's formats: "*.mol" in fixed columns and "*.dat" in
// delimited fact lines, both with CR LF line ends.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert.h"
#include "output.h"

namespace molconv {

namespace {

constexpr const char* crlf = "\r\n";

// `text` right-aligned in `width` columns (wider text as it is).
void right(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

void right(std::string& out, size_t n, size_t width) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  right(out, std::string_view(buf, size_t(r.ptr - buf)), width);
}

// A coordinate in 8 columns, right-aligned, with as many of 4 decimals as
// fit (as printf's "%8.4f" down to "%8.0f": exact decimal rounding, halves
// to even). False when not even the integer part fits.
bool mol_number(double v, std::string& out) {
  if (!std::isfinite(v)) return false;
  for (int decimals = 4; decimals >= 0; --decimals) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc() && r.ptr - buf <= 8) {
      right(out, std::string_view(buf, size_t(r.ptr - buf)), 8);
      return true;
    }
  }
  return false;
}

std::string dat_name(const std::string& name) {
  std::string r;
  for (char c : name)
    r += std::isalnum((unsigned char)c) ? char(std::tolower((unsigned char)c)) : '_';
  return r.empty() ? "molecule" : r;
}

bool check_counts(const Molecule& m, std::string& error) {
  if (m.atoms.size() > size_t(max_atoms) || m.bonds.size() > size_t(max_bonds)) {
    error = std::to_string(m.atoms.size()) + " atoms and " + std::to_string(m.bonds.size()) +
            " bonds: the viewer holds at most " + std::to_string(max_atoms) + " atoms and " +
            std::to_string(max_bonds) + " bonds";
    return false;
  }
  for (const Bond& b : m.bonds)
    if (b.a < 1 || b.b < 1 || size_t(b.a) > m.atoms.size() || size_t(b.b) > m.atoms.size()) {
      error = "a bond names an atom the molecule does not have";
      return false;
    }
  return true;
}

// The padded 8-column bond kind of "*.mol".
std::string_view mol_bond_kind(std::string_view kind) {
  for (std::string_view k : {"DOUBLE  ", "TRIPLE  ", "AROMATIC", "AMIDE   "}) {
    std::string_view word = k.substr(0, k.find(' '));
    if (kind == word) return k;
  }
  return "SINGLE  ";
}

}  // namespace

bool write_mol(const Molecule& m, std::string& out, std::string& error) {
  if (!check_counts(m, error)) return false;
  out.clear();
  right(out, m.atoms.size(), 5);
  out += " ATOMS,";
  right(out, m.bonds.size(), 6);
  out += " BONDS,     0 CHARGES";
  out += crlf;
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    const Atom& a = m.atoms[k];
    const std::string& name = a.type;
    if (name.empty() || name.size() > 4 || name.find(' ') != std::string::npos) {
      error = "atom " + std::to_string(k + 1) + ": the type \"" + name +
              "\" does not fit the 4 columns of a *.mol atom line";
      return false;
    }
    right(out, k + 1, 5);
    out += ' ';
    out += name;
    out.append(4 - name.size() + 1, ' ');
    // The reader takes the first column as depth (zk), the second as yk and
    // the third as xk, and draws a positive xk left of the centre.
    bool fits = true;
    for (const double v : {a.z, a.y, -a.x}) {
      out += ' ';
      if (!(fits = mol_number(v, out))) break;
    }
    if (!fits) {
      error = "atom " + std::to_string(k + 1) +
              ": a coordinate does not fit the 8 columns of a *.mol atom line";
      return false;
    }
    out += crlf;
  }
  for (size_t k = 0; k < m.bonds.size(); ++k) {
    const Bond& b = m.bonds[k];
    if (b.a > max_mol_atom_number || b.b > max_mol_atom_number) {
      error = "bond " + std::to_string(k + 1) + " names atom " +
              std::to_string(b.a > max_mol_atom_number ? b.a : b.b) +
              ": *.mol bond lines hold atom numbers up to " + std::to_string(max_mol_atom_number);
      return false;
    }
    // The kind keeps its padding to 8 columns: the reader compares all 8.
    // The atom numbers are at least 1 (check_counts).
    right(out, k + 1, 5);
    out += ' ';
    right(out, size_t(b.a), 5);
    out += ' ';
    right(out, size_t(b.b), 5);
    out += "  ";
    out += mol_bond_kind(b.kind);
    out += crlf;
  }
  return true;
}

// "*.dat": each bond is listed from both ends, the reverse first, so that
// the reader's merge keeps the bond as (a, b). A bond line gives its first
// atom's element name; an atom with no bond is named by a line from itself
// to itself, which the reader keeps as a bond of one point under the ball.
// Coordinates are written x 2000 as integers; the reader takes its fields as
// xk, yk and zk, so this gives the same picture as the *.mol file.
bool write_dat(const Molecule& m, std::string& out, std::string& error) {
  if (!check_counts(m, error)) return false;
  std::vector<std::string> symbol(m.atoms.size() + 1);
  std::vector<bool> bonded(m.atoms.size() + 1, false);
  for (size_t k = 0; k < m.atoms.size(); ++k) symbol[k + 1] = m.atoms[k].symbol;
  for (const Bond& b : m.bonds) bonded[b.a] = bonded[b.b] = true;
  size_t lone = 0;
  for (size_t k = 1; k <= m.atoms.size(); ++k)
    if (!bonded[k]) ++lone;
  // Each lone atom's line stays a bond of its own after the reader's merge.
  if (m.bonds.size() + lone > size_t(max_bonds) ||
      2 * m.bonds.size() + lone > size_t(max_dat_bond_lines)) {
    error = std::to_string(m.bonds.size()) + " bonds and " + std::to_string(lone) +
            " atoms without a bond: a *.dat file holds at most " + std::to_string(max_bonds) +
            " bond entries, one for each bond and one for each such atom";
    return false;
  }
  std::vector<long> fields;
  fields.reserve(3 * m.atoms.size());
  for (const Atom& a : m.atoms)
    for (double v : {-a.x, a.y, a.z}) {
      const double scaled = v * 2000.0;
      if (!std::isfinite(scaled) || std::fabs(scaled) > 2147483647.0) {
        error = "a coordinate does not fit a *.dat atom line (x 2000 as a 32-bit integer)";
        return false;
      }
      fields.push_back(std::lrint(scaled));
    }
  const std::string name = dat_name(m.name);
  const auto number = [&](long n) {
    char buf[24];
    out.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
  };
  out.clear();
  out.reserve(64 + (2 * m.bonds.size() + lone) * (name.size() + 40) + m.atoms.size() * 48);
  out += "chemical_name(";
  out += name;
  out += ").";
  out += crlf;
  const auto bond_line = [&](int a, int b) {
    out += "chemical(";
    out += name;
    out += ",b(";
    number(a);
    out += ",\"";
    out += symbol[size_t(a)];
    out += "\",0,0,";
    number(b);
    out += ")).";
    out += crlf;
  };
  for (const Bond& b : m.bonds) {
    bond_line(b.b, b.a);
    bond_line(b.a, b.b);
  }
  for (size_t k = 1; k <= m.atoms.size(); ++k)
    if (!bonded[k]) bond_line(int(k), int(k));
  out += "chemical(";
  out += name;
  out += ",b(0,\"\",0,0,0)).";
  out += crlf;
  for (size_t k = 0; k < m.atoms.size(); ++k) {
    out += "a(";
    number(long(k + 1));
    out += ",p(";
    number(fields[3 * k]);
    out += ',';
    number(fields[3 * k + 1]);
    out += ',';
    number(fields[3 * k + 2]);
    out += ",0)).";
    out += crlf;
  }
  out += "atom_count(";
  number(long(m.atoms.size() + 1));
  out += ").";
  out += crlf;
  return true;
}

bool write_file_atomically(const std::string& path, const std::string& content,
                           std::string& error) {
  const std::filesystem::path p(path);
  Temporary temp;
  if (!write_temporary(p.has_parent_path() ? p.parent_path().string() : ".", p.filename().string(),
                       content, temp, error))
    return false;
  if (place(temp, path, true, error) != Placed::done) {
    discard(temp);
    return false;
  }
  return true;
}

}  // namespace molconv
