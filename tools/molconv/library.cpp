// Open Babel's plugins, made ready once or loaded as needed.
#include "library.h"

#include <openbabel/atom.h>
#include <openbabel/dlhandler.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/obiter.h>
#include <openbabel/plugin.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

namespace molconv {

namespace {

using namespace OpenBabel;

// The library's own mark that its plugins are loaded: set, its look-ups
// use what is loaded instead of loading every plugin first.
struct PluginMark : OBPlugin {
  static int& loaded() { return AllPluginsLoaded; }
};

bool as_needed = false;        // this process loads plugins as needed
std::set<std::string> opened;  // files loaded here, as needed

std::string lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

void load_all() {
  as_needed = false;
  PluginMark::loaded() = 0;
  // Files loaded already are only counted again: their plugins stay as
  // they are.
  OBPlugin::LoadAllPlugins();
}

// Whether a format or a force field of that id is loaded.
bool provided(const std::string& id) {
  return OBPlugin::GetPlugin("formats", id.c_str()) != nullptr ||
         OBPlugin::GetPlugin("forcefields", id.c_str()) != nullptr;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& known_plugins() {
  // The formats the converter's help names and their kin, each checked to
  // read as with every plugin loaded; the 3-D build's force fields. Any
  // other id loads every plugin. Some need more than their own file: the
  // small-molecule CIF reader runs on without end unless the mmCIF one is
  // loaded before it; the SMILES format comes first with any of them (the
  // 3-D builder looks its ring templates up by canonical SMILES, and its
  // result differs when that was not loaded before the molecule was read).
  static const std::vector<std::pair<std::string, std::string>> known = {
      {"sdf", "mdlformat"},
      {"sd", "mdlformat"},
      {"mol", "mdlformat"},
      {"mdl", "mdlformat"},
      {"mol2", "mol2format"},
      {"ml2", "mol2format"},
      {"sy2", "mol2format"},
      {"pdb", "pdbformat"},
      {"ent", "pdbformat"},
      {"pqr", "pqrformat"},
      {"gro", "groformat"},
      {"xyz", "xyzformat"},
      {"cif", "mmcifformat cifformat"},
      {"mcif", "mmcifformat"},
      {"mmcif", "mmcifformat"},
      {"smi", "smilesformat"},
      {"smiles", "smilesformat"},
      {"can", "smilesformat"},
      {"alc", "alchemyformat"},
      {"MMFF94", "plugin_forcefields"},
      {"UFF", "plugin_forcefields"}};
  return known;
}

void prepare_library() {
  static const bool prepared = [] {
    load_all();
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

void plugins_as_needed() {
  if (PluginMark::loaded() != 0 || std::getenv("BABEL_LIBDIR") != nullptr) return;
  as_needed = true;
  PluginMark::loaded() = 1;
}

void need_plugin(const std::string& id) {
  if (!as_needed || id.empty()) return;
  if (provided(id)) return;
  std::string files;
  for (const auto& [known, names] : known_plugins())
    if (lower(known) == lower(id)) files = names;
  const std::string folder = plugin_folder();
  if (files.empty() || folder.empty()) {
    load_all();
    return;
  }
  std::istringstream names("smilesformat " + files);
  for (std::string file; names >> file;) {
    if (opened.count(file)) continue;
    opened.insert(file);
    if (!DLHandler::openLib(folder + file + ".so")) {
      load_all();
      return;
    }
  }
  if (!provided(id)) load_all();
}

std::string plugin_folder() {
  std::string folder;
  if (!DLHandler::getConvDirectory(folder)) return {};
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void need_all_plugins() {
  if (as_needed) load_all();
}

}  // namespace molconv
