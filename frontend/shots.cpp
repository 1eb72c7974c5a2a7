/*
 * Saves the PC's visible screen under one base name: a PNG, and in text mode two text files built
 * cell by cell from the console. write_shot stops at the first file that fails, and files written
 * before it stay in place.
 */
#include "frontend/shots.h"

#include <cstdio>
#include <fstream>

#include "frontend/cp437.h"
#include "frontend/png.h"
#include "pc/console.h"
#include "pc/vga/scanout.h"

namespace frontend {

namespace {

bool write_text(const std::string& path, const std::string& content, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // Checked after close, which flushes the buffer, so an error that shows only then is still
  // reported.
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::string text_shot() {
  std::string out;
  // Console cells are counted from 1, row and column alike.
  for (int y = 1; y <= pc::console::rows; ++y) {
    for (int x = 1; x <= pc::console::columns; ++x) {
      append_utf8(out, cp437_to_unicode(pc::console::cell(x, y).character));
    }
    out += '\n';
  }
  return out;
}

std::string attribute_shot() {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (int y = 1; y <= pc::console::rows; ++y) {
    for (int x = 1; x <= pc::console::columns; ++x) {
      const uint8_t a = pc::console::cell(x, y).attribute;
      // High half first: attribute 0x1F is written as "1F".
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

bool write_shot(const std::string& folder, const std::string& name, std::string& error) {
  const std::string base = folder + "/" + name;
  // The cursor is drawn, whatever its blink phase: a shot shows where it is.
  pc::Frame frame;
  pc::vga::scanout(frame, true);
  std::string why;
  if (!write_png(base + ".png", frame, why)) {
    error = "cannot write " + base + ".png: " + why;
    return false;
  }
  if (pc::vga::screen().kind == pc::vga::ScreenKind::text) {
    return write_text(base + ".txt", text_shot(), error) &&
           write_text(base + ".attr", attribute_shot(), error);
  }
  // A graphics shot has no text; leave none from an earlier shot of that name.
  std::remove((base + ".txt").c_str());
  // The results are ignored, since there is often no such file to remove.
  std::remove((base + ".attr").c_str());
  return true;
}

}  // namespace frontend
