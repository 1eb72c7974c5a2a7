// The manual viewer: a fuzzed document loaded and shown, driven by fuzzed
// keys (every key it knows and others), each page checked on the screen.
//
// Input: one byte k, then k key bytes (at most max_keys are used), then the
// document. A key byte 0x80-0x87 is an extended key (Home, Up, PgUp, Down,
// PgDn, End, Left, F1); any other byte is that character. Once the keys are
// used up the viewer gets Escape, and it must leave then.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_pc.h"
#include "pc/console.h"
#include "pc/keys.h"
#include "textui/texthelp.h"

namespace {

constexpr size_t max_keys = 48;
constexpr uint8_t normal = 0x17;  // light grey on blue
constexpr uint8_t bright = 0x1F;  // white on blue

namespace scan = pc::keys::scan;

struct Key {
  uint8_t character, scan;
};

Key key_of(uint8_t b) {
  static constexpr uint8_t extended[] = {scan::home, scan::up,  scan::pgup, scan::down,
                                         scan::pgdn, scan::end, scan::left, scan::f1};
  if (b >= 0x80 && b < 0x80 + sizeof extended) return {0, extended[b - 0x80]};
  if (b == 0) return {0, scan::f1};
  return {b, 0};
}

// The document's lines as they can appear on screen: split at CR, only the
// characters 32-127 kept. A row shows a part of one of them.
std::vector<std::string> printable_lines(const uint8_t* doc, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (doc[i] == 13) lines.emplace_back();
    else if (doc[i] >= 32 && doc[i] <= 127) lines.back() += char(doc[i]);
  }
  return lines;
}

// The host answers each wait for a key with the next fuzzed key, checking
// the page on the screen first; after the keys, Escape once.
class ViewerHost : public fuzzpc::AnsweringHost {
 public:
  std::vector<Key> keys;
  size_t next = 0;
  bool escape_sent = false;
  int key_waits = 0;
  const std::vector<std::string>* lines = nullptr;

  void wait(pc::Wait kind, uint64_t until_us) override {
    if (kind == pc::Wait::key && queued() == 0) {
      ++key_waits;
      check_page();
      // Asked again after Escape: the viewer did not leave.
      FUZZ_CHECK(!escape_sent);
      if (next < keys.size()) {
        const Key k = keys[next++];
        key(k.character, k.scan);
        escape_sent = k.character == pc::keys::escape;
      } else {
        key(pc::keys::escape);
        escape_sent = true;
      }
    }
    AnsweringHost::wait(kind, until_us);
  }

 private:
  void check_page() const {
    for (int y = 1; y <= pc::console::rows; ++y) {
      std::string text;
      for (int x = 1; x <= pc::console::columns; ++x) {
        const pc::console::Cell& c = pc::console::cell(x, y);
        // The viewer writes on rows 1 to 23 only.
        if (y > 23) FUZZ_CHECK(c.character == ' ');
        FUZZ_CHECK(c.attribute == normal || c.attribute == bright);
        FUZZ_CHECK(c.character >= 32 && c.character <= 127);
        text += char(c.character);
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (text.empty()) continue;
      bool found = false;
      for (const std::string& line : *lines)
        if (line.find(text) != std::string::npos) {
          found = true;
          break;
        }
      FUZZ_CHECK(found);
    }
  }
};

ViewerHost* viewer_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  viewer_host = new ViewerHost;
  fuzzpc::host = viewer_host;
  fuzzpc::folder = new pc::testing::TempDir;
  std::atexit([] { delete fuzzpc::folder; });
  pc::boot(pc::Settings{}, *viewer_host);
  if (pc::dos::chdir(fuzzpc::folder->dos()) != 0) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t k = std::min<size_t>(data[0], size - 1);
  const uint8_t* doc = data + 1 + k;
  const size_t doc_size = size - 1 - k;
  ViewerHost& host = *viewer_host;
  host.keys.clear();
  for (size_t i = 0; i < k && i < max_keys; ++i) host.keys.push_back(key_of(data[1 + i]));
  host.next = 0;
  host.escape_sent = false;
  host.key_waits = 0;
  // A document is held up to the 65,535 bytes its size word can count.
  const std::vector<std::string> lines = printable_lines(doc, std::min<size_t>(doc_size, 65535));
  host.lines = &lines;

  fuzzpc::put_file("FUZZ.DOC", doc, doc_size);
  FUZZ_CHECK(textui::load_help("FUZZ"));
  pc::console::window(1, 1, 80, 25);
  pc::console::textcolor(7);
  pc::console::textbackground(1);
  pc::console::lowvideo();
  pc::console::clrscr();
  textui::show_help();
  // The viewer shows a page and waits for keys unless there is no text at
  // all; it returns only on Escape.
  if (doc_size >= 2) FUZZ_CHECK(host.key_waits > 0 && host.escape_sent);
  textui::free_help();
  return 0;
}
