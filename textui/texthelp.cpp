// The document viewer. The manual is one buffer: a 16-bit size word and the
// file's bytes behind it, addressed by 16-bit positions. Line 1 lists the
// hotkeys; a line starting "/" heads a page and names the keys that select
// it, its last digit being the chapter; "=" lines show bright, "-" lines
// normal. Every page change rescans the text from just after the hotkeys.
#include "textui/texthelp.h"

#include <cstdint>
#include <new>
#include <string>

#include "pc/console.h"
#include "pc/dos/errors.h"
#include "pc/dos/files.h"
#include "pc/keys.h"

namespace textui {

namespace {

constexpr uint32_t largest_document = 65535;  // what a 16-bit size word holds
constexpr size_t line_width = 80;
constexpr int last_row = 23;
constexpr int max_hotkeys = 32;
constexpr uint8_t cr = 13;
constexpr char any_chapter = '\0';

namespace scan = pc::keys::scan;

// Size word (little-endian, as the PC stores it) followed by the text.
uint8_t* helptext = nullptr;

uint16_t text_size() { return uint16_t(helptext[0] | (helptext[1] << 8)); }

// The viewer's state for one call of show_help.
struct HelpState {
  std::string hline;
  uint16_t pos = 0;
  uint16_t start = 0;
  int16_t page = 0;
  char chapter = '0';
  char hotkeys[max_hotkeys] = {};
  int nhot = 0;
  bool at_end = false;
};

// Reads the line at `pos`: printable characters only, at most 80 of them.
// A CR ends the line and the byte after it is skipped; the last two bytes of
// the text are taken as its final line end and never read.
void next_line(HelpState& v) {
  const uint8_t* text = helptext + 2;
  const int n = text_size();
  v.at_end = false;
  v.hline.clear();
  int pos = v.pos;
  while (pos < n - 2 && text[pos] != cr) {
    const uint8_t c = text[pos];
    if (c >= 32 && c <= 127 && v.hline.size() < line_width) v.hline += char(c);
    ++pos;
  }
  pos += 2;
  if (pos > n - 2) {
    v.at_end = true;
    pos = v.start;
  }
  v.pos = uint16_t(pos);
}

bool is_header(const std::string& line) { return !line.empty() && line[0] == '/'; }

void read_hotkeys(HelpState& v) {
  v.pos = 0;
  v.start = 0;
  next_line(v);
  v.nhot = 0;
  for (char c : v.hline)
    if (c >= '0' && c <= 'z' && v.nhot < max_hotkeys) v.hotkeys[v.nhot++] = c;
  v.start = v.pos;
}

bool is_hotkey(const HelpState& v, uint8_t c) {
  for (int i = 0; i < v.nhot; ++i)
    if (uint8_t(v.hotkeys[i]) == c) return true;
  return false;
}

// The last digit of a header's keys is its chapter.
void take_chapter(HelpState& v) {
  for (size_t i = 1; i < v.hline.size(); ++i)
    if (v.hline[i] >= '0' && v.hline[i] <= '9') v.chapter = v.hline[i];
}

// Starts a scan from the first page. The chapter starts at "0" as well, so
// pages before the first numbered header never keep a chapter from a page
// seen earlier.
void rewind(HelpState& v) {
  v.pos = v.start;
  v.page = 0;
  v.chapter = '0';
}

// No such page: back to page 1, its header skipped.
void first_page(HelpState& v) {
  v.pos = v.start;
  v.page = 1;
  v.chapter = '0';
  next_line(v);
}

void goto_page(HelpState& v, int n) {
  rewind(v);
  do {
    next_line(v);
    if (is_header(v.hline)) {
      ++v.page;
      take_chapter(v);
      if (v.page == n) return;
    }
  } while (!v.at_end);
  first_page(v);
}

bool find_page(HelpState& v, char ch, char key) {
  rewind(v);
  do {
    next_line(v);
    if (is_header(v.hline)) {
      ++v.page;
      take_chapter(v);
      if ((ch == any_chapter || v.chapter == ch) && v.hline.find(key, 1) != std::string::npos)
        return true;
    }
  } while (!v.at_end);
  first_page(v);
  return false;
}

void show_page(HelpState& v) {
  pc::console::clrscr();
  int row = 1;
  bool fresh = true;  // nothing written yet
  bool stop = false;
  do {
    next_line(v);
    if (!v.hline.empty()) {
      if (is_header(v.hline)) {
        if (!fresh) stop = true;
        v.hline.clear();
      } else if (v.hline[0] == '-') {
        pc::console::lowvideo();
        v.hline.erase(0, 1);
      } else if (v.hline[0] == '=') {
        pc::console::highvideo();
        v.hline.erase(0, 1);
      } else {
        pc::console::lowvideo();
      }
      if (!fresh || !v.hline.empty()) {
        pc::console::gotoxy(1, row);
        pc::console::write(v.hline);
        fresh = false;
      }
    }
    if (!fresh || !v.hline.empty()) ++row;
  } while (row <= last_row && !v.at_end && !stop);
}

// A hotkey whose page is missing leaves the viewer on the page it shows,
// so the next page key counts from the page on the screen.
bool find_hotkey_page(HelpState& v, char ch, char key) {
  const uint16_t pos = v.pos;
  const int16_t page = v.page;
  const char chapter = v.chapter;
  if (find_page(v, ch, key)) return true;
  v.pos = pos;
  v.page = page;
  v.chapter = chapter;
  return false;
}

// Waits for a key that changes the page (0) or leaves (27).
uint8_t help_key(HelpState& v) {
  for (;;) {
    const uint8_t c = pc::console::readkey();
    if (c >= '0' && c <= '9') {
      if (is_hotkey(v, c) && find_hotkey_page(v, any_chapter, char(c))) return 0;
    } else if (c >= 'A' && c <= 'z') {
      if (is_hotkey(v, c) && find_hotkey_page(v, v.chapter, char(c))) return 0;
    } else if (c == pc::keys::escape) {
      return pc::keys::escape;
    } else if (c == 0) {
      switch (pc::console::readkey()) {
        case scan::home: find_page(v, any_chapter, '0'); return 0;
        case scan::up:
        case scan::pgup:
          if (v.page > 1) {
            goto_page(v, v.page - 1);
            return 0;
          }
          break;
        case scan::down:
        case scan::pgdn: goto_page(v, v.page + 1); return 0;
        default: break;
      }
    }
  }
}

}  // namespace

// A document of 64 KB or more is read up to its first 65,535 bytes, all a
// 16-bit size word can hold.
bool load_help(std::string_view base_name) {
  free_help();
  pc::dos::File f;
  std::string name(base_name);
  name += ".DOC";
  if (pc::dos::open_read(f, name) != pc::dos::ok) return false;
  uint32_t bytes = 0;
  pc::dos::check(pc::dos::size(f, bytes));
  if (bytes > largest_document) bytes = largest_document;
  uint8_t* buffer = new (std::nothrow) uint8_t[2 + bytes];
  if (buffer == nullptr) pc::dos::halt(pc::dos::heap_overflow);
  uint32_t got = 0;
  const uint16_t error = pc::dos::read(f, buffer + 2, bytes, got);
  if (error != pc::dos::ok || got != bytes) {
    delete[] buffer;
    pc::dos::halt(error != pc::dos::ok ? error : uint16_t(pc::dos::disk_read_error));
  }
  buffer[0] = uint8_t(bytes & 0xFF);
  buffer[1] = uint8_t(bytes >> 8);
  helptext = buffer;
  pc::dos::check(pc::dos::close(f));
  return true;
}

void free_help() {
  delete[] helptext;
  helptext = nullptr;
}

// A document shorter than one line end has no text to show.
void show_help() {
  if (helptext == nullptr || text_size() < 2) return;
  HelpState v;
  read_hotkeys(v);
  v.pos = v.start;
  find_page(v, any_chapter, '0');
  do {
    show_page(v);
  } while (help_key(v) != pc::keys::escape);
}

}  // namespace textui
