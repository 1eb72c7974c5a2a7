// Selections in a structure file's own terms, made on its text before the
// library reads it: one model of an ensemble, chains, one set of alternate
// locations, without waters or hydrogens. Working on the text keeps what
// the library drops (alternate location letters, model numbers) and lets a
// structure far over the viewer's limits be refused at once, by its count
// of atoms, with the selections that would let it in.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reading.h"

namespace molconv::reading {

namespace {

// One atom of the file.
struct Site {
  int model = 0;        // index into Parsed::models
  std::string chain;    // empty: none given
  std::string residue;  // what tells one residue from another: chain, number, insertion code
  std::string resname;
  char altloc = 0;  // 0: none
  double occupancy = 1;
  bool water = false, hydrogen = false;
  std::string serial;          // PDB: for the CONECT records
  size_t first = 0, last = 0;  // its lines
};

struct Parsed {
  std::vector<std::string> lines;
  std::vector<Site> sites;
  std::vector<std::string> models;  // the file's model numbers (GRO: frames), in order
  // PDB: the model each line belongs to (-1: outside every model);
  // GRO: the frame each line belongs to.
  std::vector<int> line_model;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string column(const std::string& line, size_t from, size_t count) {
  return from < line.size() ? line.substr(from, count) : std::string();
}

std::string upper_text(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_water(const std::string& resname) {
  static const std::set<std::string> names = {"HOH",  "WAT",  "H2O", "DOD",  "SOL", "TIP",
                                              "TIP3", "TP3",  "T3P", "TIP4", "T4P", "SPC",
                                              "SPCE", "TIP5", "D2O", "OH2"};
  return names.count(upper_text(trim(resname))) != 0;
}

// Hydrogen (or deuterium) from an element column, or else from the atom's
// name as the PDB's formats write it; an ion named as its residue (HG in
// HG) is no hydrogen.
bool hydrogen_named(const std::string& element, const std::string& name,
                    const std::string& resname) {
  const std::string e = upper_text(trim(element));
  if (!e.empty() && std::isalpha(static_cast<unsigned char>(e[0]))) return e == "H" || e == "D";
  std::string n = upper_text(trim(name));
  if (n.empty() || n == upper_text(trim(resname))) return false;
  size_t k = 0;
  while (k < n.size() && std::isdigit(static_cast<unsigned char>(n[k]))) ++k;
  return k < n.size() && (n[k] == 'H' || n[k] == 'D');
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

bool record(const std::string& line, const char* name) {
  return line.compare(0, std::char_traits<char>::length(name), name) == 0;
}

// ---- the formats ----

void parse_pdb(Parsed& p) {
  int model = -1;
  p.line_model.assign(p.lines.size(), -1);
  for (size_t i = 0; i < p.lines.size(); ++i) {
    const std::string& l = p.lines[i];
    if (record(l, "MODEL")) {
      p.models.push_back(trim(column(l, 5, 20)));
      model = int(p.models.size()) - 1;
    }
    p.line_model[i] = model;
    if (record(l, "ENDMDL")) model = -1;
    if (!record(l, "ATOM  ") && !record(l, "HETATM")) continue;
    if (p.models.empty()) p.models.push_back("1");
    Site s;
    s.model = model < 0 ? int(p.models.size()) - 1 : model;
    p.line_model[i] = s.model;
    s.serial = trim(column(l, 6, 5));
    const char alt = l.size() > 16 ? l[16] : ' ';
    s.altloc = alt == ' ' ? 0 : alt;
    s.resname = trim(column(l, 17, 3));
    s.chain = trim(column(l, 21, 1));
    s.residue = s.chain + "/" + column(l, 22, 5);
    const std::string occ = trim(column(l, 54, 6));
    s.occupancy = occ.empty() ? 1 : std::atof(occ.c_str());
    s.water = is_water(s.resname);
    s.hydrogen = hydrogen_named(column(l, 76, 2), column(l, 12, 4), s.resname);
    s.first = s.last = i;
    p.sites.push_back(s);
  }
}

// PQR: the PDB's records with charge and radius, but fields parted by
// blanks, not columns (the chain is often left out), so the library's
// reader, which takes the PDB's columns, misplaces the coordinates. The
// atom lines are rewritten in the PDB's columns and read as PDB.
std::string pqr_as_pdb_line(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> f;
  for (std::string t; in >> t;) f.push_back(t);
  // ATOM serial name resname [chain] resseq x y z charge radius [element]
  if (f.size() < 10) return line;
  const auto number = [](const std::string& t) {
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return end != nullptr && *end == '\0' && !t.empty();
  };
  size_t k = 4;
  std::string chain;
  if (!number(f[4])) {  // the chain, where it is given
    chain = f[4];
    k = 5;
  }
  if (f.size() < k + 6) return line;
  for (size_t j = k + 1; j < k + 4; ++j)
    if (!number(f[j])) return line;
  const std::string name = f[2], resname = f[3];
  std::string element;
  const std::string un = upper_text(name), ur = upper_text(resname);
  if (un == ur && un.size() <= 2) element = un;  // an ion: CA in CA is calcium
  else {
    for (char c : un)
      if (std::isalpha(static_cast<unsigned char>(c))) {
        element = std::string(1, c);
        break;
      }
  }
  char buf[128];
  std::snprintf(buf, sizeof buf,
                "%-6s%5.5s %-4.4s %3.3s %1.1s%4.4s    %8.3f%8.3f%8.3f%6.2f%6.2f          %2.2s",
                f[0].c_str(), f[1].c_str(), name.size() < 4 ? (" " + name).c_str() : name.c_str(),
                resname.c_str(), chain.c_str(), f[k].c_str(), std::atof(f[k + 1].c_str()),
                std::atof(f[k + 2].c_str()), std::atof(f[k + 3].c_str()), 1.0, 0.0,
                element.c_str());
  return buf;
}

void parse_pqr(Parsed& p) {
  for (std::string& l : p.lines) {
    if (!record(l, "ATOM") && !record(l, "HETATM")) continue;
    l = pqr_as_pdb_line(l);
  }
  parse_pdb(p);
}

// Splits a CIF line into its values: blanks part them, quotes hold blanks.
std::vector<std::string> cif_values(const std::string& line) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') break;
    if (line[i] == '\'' || line[i] == '"') {
      const char q = line[i];
      size_t j = i + 1;
      while (j < line.size() &&
             !(line[j] == q &&
               (j + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[j + 1])))))
        ++j;
      v.push_back(line.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      v.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return v;
}

void parse_mmcif(Parsed& p) {
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (trim(p.lines[i]) != "loop_" || i + 1 >= p.lines.size() ||
        p.lines[i + 1].compare(0, 11, "_atom_site.") != 0)
      continue;
    std::vector<std::string> tags;
    size_t j = i + 1;
    while (j < p.lines.size() && p.lines[j].compare(0, 11, "_atom_site.") == 0)
      tags.push_back(trim(p.lines[j++].substr(11)));
    const auto at = [&](const char* name) {
      const auto it = std::find(tags.begin(), tags.end(), name);
      return it == tags.end() ? -1 : int(it - tags.begin());
    };
    const int model = at("pdbx_PDB_model_num"), alt = at("label_alt_id"),
              chain = at("auth_asym_id") >= 0 ? at("auth_asym_id") : at("label_asym_id"),
              comp = at("label_comp_id") >= 0 ? at("label_comp_id") : at("auth_comp_id"),
              seq = at("auth_seq_id") >= 0 ? at("auth_seq_id") : at("label_seq_id"),
              ins = at("pdbx_PDB_ins_code"), occ = at("occupancy"), type = at("type_symbol"),
              name = at("label_atom_id") >= 0 ? at("label_atom_id") : at("auth_atom_id");
    std::vector<std::string> values;
    size_t start = j;
    for (; j < p.lines.size(); ++j) {
      const std::string t = trim(p.lines[j]);
      if (t.empty() || t[0] == '#' || t[0] == '_' || t.compare(0, 5, "loop_") == 0 ||
          t.compare(0, 5, "data_") == 0 || t[0] == ';')
        break;
      for (std::string& v : cif_values(p.lines[j])) values.push_back(std::move(v));
      if (values.size() < tags.size()) continue;
      const auto value = [&](int k) { return k < 0 ? std::string() : values[size_t(k)]; };
      const auto given = [](const std::string& v) { return v != "." && v != "?" ? v : ""; };
      Site s;
      const std::string m = given(value(model)).empty() ? "1" : value(model);
      const auto found = std::find(p.models.begin(), p.models.end(), m);
      s.model = int(found - p.models.begin());
      if (found == p.models.end()) p.models.push_back(m);
      const std::string a = given(value(alt));
      s.altloc = a.empty() ? 0 : a[0];
      s.chain = given(value(chain));
      s.resname = given(value(comp));
      s.residue = s.chain + "/" + value(seq) + "/" + given(value(ins));
      const std::string o = given(value(occ));
      s.occupancy = o.empty() ? 1 : std::atof(o.c_str());
      s.water = is_water(s.resname);
      s.hydrogen = hydrogen_named(value(type), value(name), s.resname);
      s.first = start, s.last = j;
      p.sites.push_back(s);
      values.clear();
      start = j + 1;
    }
    return;  // one atom list per file is read
  }
}

// GRO: frames of a title, a count, that many atom lines and a box line.
void parse_gro(Parsed& p) {
  p.line_model.assign(p.lines.size(), -1);
  size_t i = 0;
  while (i + 1 < p.lines.size()) {
    const std::string count_line = trim(p.lines[i + 1]);
    char* end = nullptr;
    const long n = std::strtol(count_line.c_str(), &end, 10);
    if (count_line.empty() || *end != '\0' || n < 0 || size_t(n) + 3 > p.lines.size() - i) break;
    const int frame = int(p.models.size());
    p.models.push_back(std::to_string(frame + 1));
    for (size_t k = i; k < i + size_t(n) + 3; ++k) p.line_model[k] = frame;
    for (size_t k = i + 2; k < i + 2 + size_t(n); ++k) {
      const std::string& l = p.lines[k];
      Site s;
      s.model = frame;
      s.resname = trim(column(l, 5, 5));
      s.residue = column(l, 0, 5) + "/" + s.resname;
      s.water = is_water(s.resname);
      s.hydrogen = hydrogen_named("", column(l, 10, 5), s.resname);
      s.first = s.last = k;
      p.sites.push_back(s);
    }
    i += size_t(n) + 3;
  }
}

// ---- the choice ----

struct Choice {
  std::set<std::string> chains;  // empty: all
  bool no_water = false, no_hydrogens = false;
};

// The atoms of `model` kept by the chains, hydrogens and waters of `c`,
// after the alternate locations (`kept_alt`).
std::vector<size_t> chosen(const Parsed& p, int model, const std::vector<bool>& kept_alt,
                           const Choice& c) {
  std::vector<size_t> out;
  for (size_t k = 0; k < p.sites.size(); ++k) {
    const Site& s = p.sites[k];
    if (s.model != model || !kept_alt[k]) continue;
    if (!c.chains.empty() && !c.chains.count(s.chain)) continue;
    if (c.no_water && s.water) continue;
    if (c.no_hydrogens && s.hydrogen) continue;
    out.push_back(k);
  }
  return out;
}

std::string join(const std::set<std::string>& s, const char* between) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : between) + x;
  return out;
}

std::string atoms_count(size_t n) { return grouped(n) + (n == 1 ? " atom" : " atoms"); }

// What the refusal offers: the selections that let the model in, the one
// keeping the most atoms first, as "chain A without waters: 877 atoms
// (--chain A --no-water)".
std::string ways_in(const Parsed& p, int model, const std::vector<bool>& kept_alt,
                    const Choice& asked) {
  std::set<std::string> chains;
  for (const Site& s : p.sites)
    if (s.model == model) chains.insert(s.chain);
  std::vector<std::set<std::string>> chain_sets = {asked.chains};
  if (asked.chains.empty() && chains.size() > 1)
    for (const std::string& c : chains) chain_sets.push_back({c});
  struct Way {
    size_t atoms;
    std::string text;
  };
  std::vector<Way> fit;
  size_t smallest = SIZE_MAX;
  std::string smallest_text;
  for (const auto& cs : chain_sets) {
    // As the selections would be made: without waters by default when
    // over the limits with them.
    size_t n[2][2];
    bool dry[2][2];
    for (int w = 0; w < 2; ++w)
      for (int h = 0; h < 2; ++h) {
        Choice c = asked;
        c.chains = cs;
        c.no_water = asked.no_water || w;
        c.no_hydrogens = asked.no_hydrogens || h;
        n[w][h] = chosen(p, model, kept_alt, c).size();
        if (!c.no_water && n[w][h] > size_t(max_atoms)) {
          c.no_water = true;
          n[w][h] = chosen(p, model, kept_alt, c).size();
        }
        dry[w][h] = c.no_water;
      }
    for (int w = 0; w < 2; ++w)
      for (int h = 0; h < 2; ++h) {
        // An option that leaves out nothing more is not offered.
        if ((w && n[0][h] == n[w][h]) || (h && n[w][0] == n[w][h])) continue;
        const bool no_water = dry[w][h], no_hydrogens = asked.no_hydrogens || h;
        std::string what, options;
        if (!cs.empty()) {
          what = (cs.size() == 1 ? "chain " : "chains ") + join(cs, ",");
          if (asked.chains.empty()) options += " --chain " + join(cs, ",");
        }
        std::string without;
        if (no_water) {
          without = "waters";
          if (w) options += " --no-water";
        }
        if (no_hydrogens) {
          without += std::string(without.empty() ? "" : " and ") + "hydrogens";
          if (h) options += " --no-hydrogens";
        }
        if (!without.empty()) what += (what.empty() ? "without " : " without ") + without;
        if (options.empty()) continue;  // as asked: the refused count itself
        const size_t atoms = n[w][h];
        const std::string text = what + ": " + atoms_count(atoms) + " (" + options.substr(1) + ")";
        if (atoms <= size_t(max_atoms)) fit.push_back({atoms, text});
        if (atoms < smallest) smallest = atoms, smallest_text = what + " has " + atoms_count(atoms);
      }
  }
  if (fit.empty()) return smallest_text.empty() ? "" : "; even " + smallest_text;
  std::stable_sort(fit.begin(), fit.end(),
                   [](const Way& a, const Way& b) { return a.atoms > b.atoms; });
  std::string out = "; these fit: ";
  for (size_t k = 0; k < fit.size() && k < 3; ++k) out += (k ? "; " : "") + fit[k].text;
  return out;
}

// The alternate locations: at each site with alternatives, the letter
// asked for, else the most occupied, else the first; the atoms of the other
// letters are left out (they are the same atoms displaced, and would be
// bonded to each other by distance).
std::vector<bool> choose_altlocs(const Parsed& p, int model, char asked, size_t& with_alternatives,
                                 size_t& left_out, std::set<char>& letters) {
  std::vector<bool> keep(p.sites.size(), true);
  std::map<std::string, std::vector<size_t>> groups;
  std::vector<std::string> order;
  for (size_t k = 0; k < p.sites.size(); ++k) {
    const Site& s = p.sites[k];
    if (s.model != model || s.altloc == 0) continue;
    if (!groups.count(s.residue)) order.push_back(s.residue);
    groups[s.residue].push_back(k);
  }
  with_alternatives = left_out = 0;
  for (const std::string& r : order) {
    const std::vector<size_t>& g = groups[r];
    std::vector<char> seen;
    std::map<char, double> occupancy;
    for (size_t k : g) {
      const Site& s = p.sites[k];
      if (std::find(seen.begin(), seen.end(), s.altloc) == seen.end()) seen.push_back(s.altloc);
      occupancy[s.altloc] = std::max(occupancy[s.altloc], s.occupancy);
      letters.insert(s.altloc);
    }
    char pick = seen.front();
    if (asked != 0 && occupancy.count(asked)) pick = asked;
    else
      for (char c : seen)
        if (occupancy[c] > occupancy[pick] + 1e-9) pick = c;
    with_alternatives += g.size();
    for (size_t k : g)
      if (p.sites[k].altloc != pick) keep[k] = false, ++left_out;
  }
  return keep;
}

// The text of one model with only the atoms `keep`.
// Without `cell`, the cell and its space group are left out: the library
// would load its table of space groups (a tenth of a second) for a cell
// never built.
std::string model_text(Structure kind, const Parsed& p, int model, const std::vector<bool>& keep,
                       bool cell) {
  std::string out;
  std::vector<bool> line_kept(p.lines.size(), true);
  std::set<std::string> serials;
  for (size_t k = 0; k < p.sites.size(); ++k) {
    const Site& s = p.sites[k];
    if (!keep[k])
      for (size_t i = s.first; i <= s.last; ++i) line_kept[i] = false;
    else if (kind != Structure::mmcif && kind != Structure::gro) serials.insert(s.serial);
  }
  if (kind == Structure::gro) {
    size_t count = 0;
    for (size_t k = 0; k < p.sites.size(); ++k) count += keep[k];
    bool title = true;
    for (size_t i = 0; i < p.lines.size(); ++i) {
      if (p.line_model[i] != model) continue;
      if (title) {
        out += p.lines[i] + "\n" + std::to_string(count) + "\n";
        title = false;
        ++i;  // the count line, written anew
        continue;
      }
      if (line_kept[i]) out += p.lines[i] + "\n";
    }
    return out;
  }
  for (size_t i = 0; i < p.lines.size(); ++i) {
    const std::string& l = p.lines[i];
    if (!line_kept[i]) continue;
    if (kind == Structure::mmcif) {
      const bool group = l.rfind("_symmetry.", 0) == 0 || l.rfind("_space_group.", 0) == 0 ||
                         l.rfind("_cell.", 0) == 0;
      if (!group || cell || cif_values(l).size() != 2) out += l + "\n";
      continue;
    }
    if (!cell && record(l, "CRYST1")) continue;
    if (record(l, "MODEL") || record(l, "ENDMDL") || record(l, "ANISOU") || record(l, "SIGATM") ||
        record(l, "SIGUIJ") || record(l, "MASTER"))
      continue;
    if (p.line_model[i] >= 0 && p.line_model[i] != model) continue;
    if (record(l, "CONECT")) {
      // Only bonds between atoms kept: the library warns of every other.
      const std::string from = trim(column(l, 6, 5));
      if (!serials.count(from)) continue;
      std::string to;
      for (size_t c = 11; c + 5 <= l.size() + 4 && c < 31; c += 5) {
        const std::string field = column(l, c, 5);
        if (!trim(field).empty() && serials.count(trim(field))) to += field;
      }
      if (!to.empty()) out += l.substr(0, 11) + to + "\n";
      continue;
    }
    out += l + "\n";
  }
  return out;
}

}  // namespace

Structure structure_of(const std::string& id, const std::string& text) {
  if (id == "pdb" || id == "ent") return Structure::pdb;
  if (id == "pqr") return Structure::pqr;
  if (id == "gro") return Structure::gro;
  if (id == "mmcif" || id == "mcif") return Structure::mmcif;
  if (id == "cif") {
    for (const char* tag : {"_atom_site.label_comp_id", "_atom_site.auth_asym_id",
                            "_atom_site.group_PDB", "_atom_site.pdbx_PDB_model_num"})
      if (text.find(tag) != std::string::npos) return Structure::mmcif;
  }
  return Structure::none;
}

bool select(Structure kind, const std::string& text, const ReadOptions& options,
            std::vector<Piece>& pieces, std::string& error, bool dry_for_bonds) {
  Parsed p;
  p.lines = split_lines(text);
  switch (kind) {
    case Structure::pdb: parse_pdb(p); break;
    case Structure::pqr: parse_pqr(p); break;
    case Structure::mmcif: parse_mmcif(p); break;
    case Structure::gro: parse_gro(p); break;
    case Structure::none: return false;
  }
  const std::string format = kind == Structure::mmcif ? "mmcif"
                             : kind == Structure::gro ? "gro"
                                                      : "pdb";
  if (p.sites.empty()) {
    // Nothing this reads as atoms: the library is given the file as it is.
    Piece whole;
    whole.text = text;
    whole.format = kind == Structure::pqr ? "pqr" : format;
    pieces.push_back(whole);
    return true;
  }
  const size_t models = p.models.size();
  std::vector<int> wanted;
  if (options.all_models) {
    for (size_t m = 0; m < models; ++m) wanted.push_back(int(m));
  } else if (options.model > 0) {
    const auto it = std::find(p.models.begin(), p.models.end(), std::to_string(options.model));
    if (it != p.models.end()) wanted.push_back(int(it - p.models.begin()));
    else if (p.line_model.empty() && size_t(options.model) <= models)
      wanted.push_back(options.model - 1);
    else {
      error = "no model " + std::to_string(options.model) + ": the file holds " +
              (models == 1 ? "one model" : std::to_string(models) + " models") +
              (models > 1 ? " (" + p.models.front() + " to " + p.models.back() + ")" : "");
      return false;
    }
  } else {
    wanted.push_back(0);
  }
  std::set<std::string> file_chains;
  for (const Site& s : p.sites) file_chains.insert(s.chain);
  Choice asked;
  for (const std::string& c : options.chains) {
    if (kind == Structure::gro) {
      error = "--chain: a GRO file names no chains";
      return false;
    }
    if (!file_chains.count(c)) {
      std::set<std::string> named = file_chains;
      named.erase("");
      error = "no chain " + c + ": the file's chains are " +
              (named.empty() ? "not named" : join(named, ", "));
      return false;
    }
    asked.chains.insert(c);
  }
  asked.no_water = options.no_water;
  asked.no_hydrogens = options.no_hydrogens;

  for (int model : wanted) {
    Piece piece;
    piece.format = format;
    if (!options.all_models && options.model == 0 && models > 1)
      piece.warnings.push_back("the file holds " + std::to_string(models) + " models" +
                               (kind == Structure::gro ? " (frames)" : " (an ensemble)") +
                               ": the first is converted; --model N takes another, "
                               "--all-models each");
    if (options.all_models && models > 1) piece.title = "model " + p.models[size_t(model)];
    size_t alternatives = 0, alt_out = 0;
    std::set<char> letters;
    const std::vector<bool> kept_alt =
        choose_altlocs(p, model, options.altloc, alternatives, alt_out, letters);
    if (alternatives > 0) {
      std::string set;
      for (char c : letters) set += std::string(set.empty() ? "" : ", ") + c;
      const bool asked_there = options.altloc != 0 && letters.count(options.altloc);
      piece.warnings.push_back(
          atoms_count(alternatives) + " have alternate locations (" + set + "): " +
          (asked_there ? std::string("location ") + options.altloc + " kept (--altloc)"
                       : "the most occupied, or the first, kept at each site") +
          ", " + atoms_count(alt_out) + " left out" +
          (asked_there ? "" : "; --altloc LETTER keeps another"));
    } else if (options.altloc != 0) {
      piece.warnings.push_back(std::string("--altloc ") + options.altloc +
                               ": the file has no alternate locations");
    }
    Choice c = asked;
    std::vector<size_t> atoms = chosen(p, model, kept_alt, c);
    size_t waters = 0;
    std::set<std::string> water_residues;
    for (size_t k = 0; k < p.sites.size(); ++k) {
      const Site& s = p.sites[k];
      if (s.model == model && kept_alt[k] && s.water &&
          (c.chains.empty() || c.chains.count(s.chain)) && !(c.no_hydrogens && s.hydrogen))
        ++waters, water_residues.insert(s.residue);
    }
    if (!c.no_water && waters > 0 && atoms.size() > size_t(max_atoms)) {
      const size_t with = atoms.size();
      c.no_water = true;
      atoms = chosen(p, model, kept_alt, c);
      piece.warnings.push_back(
          grouped(water_residues.size()) + (water_residues.size() == 1 ? " water" : " waters") +
          " (" + atoms_count(waters) + ") left out: with them the structure has " +
          atoms_count(with) + ", over the viewer's " + std::to_string(max_atoms) +
          " (without waters is the default over the limits)");
    } else if (c.no_water && waters > 0 && dry_for_bonds) {
      piece.warnings.push_back(
          grouped(water_residues.size()) + (water_residues.size() == 1 ? " water" : " waters") +
          " (" + atoms_count(waters) +
          ") left out: with them the structure has more than the "
          "viewer's " +
          std::to_string(max_bonds) + " bonds (without waters is the default over the limits)");
    } else if (c.no_water && waters > 0) {
      piece.warnings.push_back(grouped(water_residues.size()) +
                               (water_residues.size() == 1 ? " water" : " waters") + " (" +
                               atoms_count(waters) + ") left out (--no-water)");
    }
    if (!c.chains.empty()) {
      std::set<std::string> others;
      size_t outside = 0;
      for (const Site& s : p.sites)
        if (s.model == model && !c.chains.count(s.chain)) ++outside, others.insert(s.chain);
      if (outside > 0)
        piece.warnings.push_back((c.chains.size() == 1 ? "chain " : "chains ") +
                                 join(c.chains, ", ") + " only: " + atoms_count(outside) + " of " +
                                 (others.size() == 1 ? "chain " : "chains ") + join(others, ", ") +
                                 " left out (--chain)");
    }
    if (c.no_hydrogens) {
      size_t h = 0;
      for (size_t k = 0; k < p.sites.size(); ++k) {
        const Site& s = p.sites[k];
        h += s.model == model && kept_alt[k] && s.hydrogen &&
             (c.chains.empty() || c.chains.count(s.chain)) && !(c.no_water && s.water);
      }
      piece.hydrogens_dropped = true;
      if (h > 0)
        piece.warnings.push_back(grouped(h) + (h == 1 ? " hydrogen" : " hydrogens") +
                                 " dropped (--no-hydrogens)");
    }
    if (!c.no_water) piece.waters = waters;
    {
      std::set<std::string> kept;
      for (size_t k : atoms)
        if (!p.sites[k].chain.empty()) kept.insert(p.sites[k].chain);
      piece.chains.assign(kept.begin(), kept.end());
    }
    if (atoms.empty()) {
      piece.refusal = "no atoms left by the selections";
    } else if (atoms.size() > size_t(max_atoms)) {
      piece.refusal = atoms_count(atoms.size()) + ": " + grouped(atoms.size() - max_atoms) +
                      " over the viewer's " + std::to_string(max_atoms) + " atoms" +
                      ways_in(p, model, kept_alt, asked);
    } else {
      std::vector<bool> keep(p.sites.size(), false);
      for (size_t k : atoms) keep[k] = true;
      piece.text = model_text(kind, p, model, keep, options.unit_cell);
    }
    pieces.push_back(std::move(piece));
  }
  return true;
}

}  // namespace molconv::reading
