// molconv: converts a molecule file (Alchemy as Open Babel writes it, or
// XYZ) into the viewer's "*.mol" or "*.dat" format.
//
//   molconv --to mol|dat [--from alc|xyz] IN OUT
//
// Any other format goes through Open Babel first: obabel IN -oalc -O X.alc
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "convert.h"

namespace {

constexpr std::uintmax_t max_input_bytes = 64u << 20;

int usage() {
  std::cerr << "usage: molconv --to mol|dat [--from alc|xyz] IN OUT\n";
  return 2;
}

int fail(const std::string& in, const std::string& message) {
  std::cerr << "molconv: " << in << ": " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string to, from, in, out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--to" && i + 1 < argc) to = argv[++i];
    else if (arg == "--from" && i + 1 < argc) from = argv[++i];
    else if (in.empty()) in = arg;
    else if (out.empty()) out = arg;
    else return usage();
  }
  if ((to != "mol" && to != "dat") || (!from.empty() && from != "alc" && from != "xyz") ||
      in.empty() || out.empty())
    return usage();

  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(in, ec);
  if (ec) return fail(in, "cannot read: " + ec.message());
  if (bytes > max_input_bytes) return fail(in, "larger than any molecule the viewer holds");
  std::ifstream f(in, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  if (!f && !f.eof()) return fail(in, "cannot read");
  const std::string content = text.str();

  molconv::Molecule m;
  m.name = std::filesystem::path(in).stem().string();
  const molconv::Format format = from == "xyz"   ? molconv::Format::xyz
                                 : from == "alc" ? molconv::Format::alchemy
                                                 : molconv::guess_format(in, content);
  std::string error;
  if (!molconv::read_molecule(content, format, m, error)) return fail(in, error);
  std::string written;
  const bool ok = to == "mol" ? molconv::write_mol(m, written, error)
                              : molconv::write_dat(m, written, error);
  if (!ok) return fail(in, error + "; no " + out + " written");
  if (!molconv::write_file_atomically(out, written, error)) return fail(in, error);
  return 0;
}
