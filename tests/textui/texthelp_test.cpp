// The document viewer on a booted PC: documents written into a temporary
// directory, keys queued, the screen read back after Escape (the viewer
// leaves its last page standing).
#include "textui/texthelp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/console.h"
#include "pc/dos/paths.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"
#include "tests/support/keys.h"

namespace {

using namespace testsupport::keys;
using pc::testing::screen_row;

// A row of blanks only becomes an empty string, which is how the tests recognise an unused row.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The last line gets its CR LF too. The viewer counts on it, as
// LastLineWithoutLineEndLosesTwoBytes shows.
std::string dos_lines(const std::vector<std::string>& lines) {
  std::string doc;
  for (const std::string& l : lines) doc += l + "\r\n";
  return doc;
}

// The background sits in the high four bits and the text colour in the low four: show() sets
// colours 1 and 7, which make 0x17.
constexpr uint8_t normal = 0x17;  // light grey on blue
constexpr uint8_t bright = 0x1F;  // white on blue

class Viewer : public ::testing::Test {
 protected:
  pc::testing::Booted pc;
  pc::testing::TempDir dir;

  // The loaded document belongs to the module, not to the fixture, so it would otherwise stay for
  // the next test.
  void TearDown() override { textui::free_help(); }

  // The file is written as MAN.DOC but load_help is given the path without the extension. Each
  // call overwrites the same file, so a test may load several documents in turn.
  bool load(const std::string& content) {
    dir.write("MAN.DOC", content);
    return textui::load_help(dir.dos() + "\\MAN");
  }

  // Shows the document as the options screen does, with the keys and a
  // final Escape queued.
  void show(const std::vector<Key>& keys) {
    // The colours are set before clrscr because clearing fills the screen with the current
    // attribute; cells the viewer leaves alone are then normal.
    pc::console::window(1, 1, 80, 25);
    pc::console::textcolor(7);
    pc::console::textbackground(1);
    pc::console::clrscr();
    // Escape has to come last: it is what ends show_help, and keys queued after it would stay
    // unread.
    queue(pc.host, keys + std::vector<Key>{esc});
    textui::show_help();
  }

  std::string row(int y) { return trimmed(screen_row(y)); }
};

// Hotkeys 0 1 2 3 4 b; pages /0 /1a /1b /2 /2b /3 (none for 4).
const std::string chapters = dos_lines({
    "0 1 2 3 4 b",
    "/0",
    "start page",
    "/1a",
    "page 1a",
    "/1b",
    "page 1b",
    "/2",
    "page 2",
    "/2b",
    "page 2b",
    "/3",
    "page 3",
});

struct KeyCase {
  const char* name;
  std::vector<Key> keys;
  const char* shown;  // row 1 after the keys
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ViewerKeys : public Viewer, public ::testing::WithParamInterface<KeyCase> {};

// The viewer leaves its last page on the screen, so row 1 names the page on which the keys ended.
TEST_P(ViewerKeys, ShowPage) {
  ASSERT_TRUE(load(chapters));
  show(GetParam().keys);
  EXPECT_EQ(row(1), GetParam().shown);
  EXPECT_EQ(pc.host.queued(), 0u) << "every key read, Escape last";
}

// In file order the pages are /0, /1a, /1b, /2, /2b, /3. Where a key should find nothing, a step
// key follows it to show that the position held too: after 3 and b there is no /3b, and pgup from
// /3 reaches /2b. A lost position would end on another page.
INSTANTIATE_TEST_SUITE_P(
    Hotkeys, ViewerKeys,
    ::testing::Values(KeyCase{"opens_on_start_page", {}, "start page"},
                      KeyCase{"digit_selects_chapter", {Key{'1'}}, "page 1a"},
                      KeyCase{"letter_in_chapter_1", {Key{'1'}, Key{'b'}}, "page 1b"},
                      KeyCase{"letter_in_chapter_2", {Key{'2'}, Key{'b'}}, "page 2b"},
                      KeyCase{"letter_of_chapter_0_missing", {Key{'b'}, pgdn}, "page 1a"},
                      KeyCase{"not_a_hotkey", {Key{'a'}, pgdn}, "page 1a"},
                      KeyCase{"digit_not_a_hotkey", {Key{'5'}, pgdn}, "page 1a"},
                      KeyCase{"pgdn_wraps_after_last", {Key{'3'}, pgdn}, "start page"},
                      KeyCase{"pgdn_after_wrap_counts_from_1", {Key{'3'}, pgdn, pgdn}, "page 1a"},
                      KeyCase{"down_steps", {down, down}, "page 1b"},
                      KeyCase{"up_steps_back", {Key{'2'}, up}, "page 1b"},
                      KeyCase{"pgup_steps_back", {Key{'2'}, pgup, pgup}, "page 1a"},
                      KeyCase{"up_on_page_1_does_nothing", {up, pgup, down}, "page 1a"},
                      KeyCase{"home_to_start", {Key{'2'}, home}, "start page"},
                      KeyCase{"other_keys_ignored", {Key{'x'}, Key{' '}, f1, enter}, "start page"},
                      // A hotkey whose page is missing leaves the viewer on the page it shows.
                      KeyCase{"failed_letter_keeps_page", {Key{'3'}, Key{'b'}, pgup}, "page 2b"},
                      KeyCase{"failed_digit_keeps_page", {Key{'3'}, Key{'4'}, pgup}, "page 2b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Viewer, StartPageIsFirstHeaderHoldingZero) {
  // The header /10 also holds a 0 and stands before /0, so it wins: the search goes by file order,
  // not by the best match.
  ASSERT_TRUE(load(dos_lines({"0 1", "/1", "one", "/10", "ten", "/0", "zero"})));
  show({});
  EXPECT_EQ(row(1), "ten");
}

TEST_F(Viewer, NoStartPageOpensOnPageOne) {
  ASSERT_TRUE(load(dos_lines({"1 2", "/1", "one", "/2", "two"})));
  show({});
  EXPECT_EQ(row(1), "one");
  // Home has to return to page one for this to pass. Had it done nothing, the step down from the
  // last page would not end on "two".
  show({Key{'2'}, home, down});
  EXPECT_EQ(row(1), "two");
}

TEST_F(Viewer, LineMarksAndIntensity) {
  // A leading = makes the line bright and a leading - leaves it normal; neither mark is shown. A
  // lone = still takes up a row, and the brightness does not run on into the next line.
  ASSERT_TRUE(load(dos_lines({"0", "/0", "=Title", "-dash", "plain", "=", "after"})));
  show({});
  const std::vector<std::string> want = {"Title", "dash", "plain", "", "after"};
  const std::vector<uint8_t> attr = {bright, normal, normal, normal, normal};
  for (size_t i = 0; i < want.size(); ++i) {
    const int y = int(i) + 1;
    EXPECT_EQ(row(y), want[i]) << "row " << y;
    EXPECT_EQ(pc::console::cell(1, y).attribute, attr[i]) << "row " << y;
  }
}

TEST_F(Viewer, EmptyLinesBeforeTextUseNoRow) {
  // The two empty lines before "first" are skipped, while the two after it keep their rows, which
  // puts "third" on row 4.
  ASSERT_TRUE(load(dos_lines({"0", "/0", "", "", "first", "", "", "third"})));
  show({});
  EXPECT_EQ(row(1), "first");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "third");
}

TEST_F(Viewer, LongLineCutAt80Columns) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += char('A' + i % 26);
  // The 20 letters past column 80 are dropped and not wrapped, so "next" must stand on row 2.
  ASSERT_TRUE(load(dos_lines({"0", "/0", line, "next"})));
  show({});
  EXPECT_EQ(screen_row(1), line.substr(0, 80));
  EXPECT_EQ(row(2), "next");
}

TEST_F(Viewer, ControlAndHighBytesDropped) {
  // The text is split into pieces because a hex escape takes in every hex digit that follows: \x80
  // directly before c would be read as one longer number. Dropped bytes leave no gap, and 0x7f is
  // kept.
  ASSERT_TRUE(load(dos_lines({"0", "/0",
                              "a\tb\x80"
                              "c\xff"
                              "d\x01"
                              "e\x7f"})));
  show({});
  EXPECT_EQ(row(1), "abcde\x7f");
}

TEST_F(Viewer, PageCutAfter23Rows) {
  std::vector<std::string> lines = {"0", "/0"};
  for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
  lines.push_back("/1");
  lines.push_back("next page");
  ASSERT_TRUE(load(dos_lines(lines)));
  show({});
  EXPECT_EQ(row(1), "line 1");
  EXPECT_EQ(row(23), "line 23");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "");
  show({pgdn});
  EXPECT_EQ(row(1), "next page");
}

TEST_F(Viewer, PageEndsAtNextHeader) {
  ASSERT_TRUE(load(chapters));
  show({});
  EXPECT_EQ(row(1), "start page");
  EXPECT_EQ(row(2), "");
}

TEST_F(Viewer, LastLineWithoutLineEndLosesTwoBytes) {
  ASSERT_TRUE(load("0\r\n/0\r\nend of text"));
  show({});
  // The last two bytes are taken for a line end whatever they are, so 11 characters shrink to 9.
  EXPECT_EQ(row(1), "end of te");
}

TEST_F(Viewer, MissingDocument) {
  EXPECT_FALSE(textui::load_help(dir.dos() + "\\NONE"));
  // The Escape is a probe: it must still be queued afterwards. It also keeps the test from hanging
  // if the viewer did wait for a key.
  queue(pc.host, {esc});
  textui::show_help();
  EXPECT_EQ(pc.host.queued(), 1u) << "returns without reading a key";
}

TEST_F(Viewer, FreedDocumentShowsNothing) {
  ASSERT_TRUE(load(chapters));
  textui::free_help();
  // The second call covers freeing when nothing is loaded, which TearDown then does once more.
  textui::free_help();
  queue(pc.host, {esc});
  textui::show_help();
  EXPECT_EQ(pc.host.queued(), 1u);
}

TEST_F(Viewer, DocumentsShorterThanALineEndShowNothing) {
  for (const std::string& content : {std::string(), std::string("/")}) {
    ASSERT_TRUE(load(content));
    queue(pc.host, {esc});
    textui::show_help();
    EXPECT_EQ(pc.host.queued(), 1u) << content.size() << " bytes";
    // Takes the unread Escape out, so that the next round counts from an empty queue.
    pc::console::readkey();
  }
}

TEST_F(Viewer, TinyDocumentsShowAnEmptyPage) {
  // From two bytes on, the viewer opens even if there is no header or no text. It shows an empty
  // page and reads keys as usual.
  for (const std::string content : {"\r\n", "ab", "0\r\n", "0\r\n/0\r\n", "\r\r\r"}) {
    ASSERT_TRUE(load(content));
    pc::console::window(1, 1, 80, 25);
    pc::console::gotoxy(5, 5);
    // The X stands where a page would be, so an empty row 5 proves that the viewer cleared the
    // screen and did not merely write nothing.
    pc::console::write("X");
    queue(pc.host, {down, up, home, Key{'0'}, esc});
    textui::show_help();
    EXPECT_EQ(row(5), "") << "page cleared";
    EXPECT_EQ(pc.host.queued(), 0u);
  }
}

// Positions are 16-bit: the text is read up to its first 65,535 bytes.
TEST_F(Viewer, DocumentOf64KbIsCutAt65535Bytes) {
  // The filler comes in lines of 80 bytes, so /8 lands at byte 65,058, before the cut, and /9 at
  // 66,038, behind it. The first line still lists 9 as a hotkey, but its page is gone, so the key
  // leaves the start page standing.
  std::string doc = "0 8 9\r\n/0\r\nstart\r\n";
  const std::string filler = std::string(78, 'x') + "\r\n";
  while (doc.size() < 65000) doc += filler;
  doc += "/8\r\nbefore the cut\r\n";
  while (doc.size() < 66000) doc += filler;
  doc += "/9\r\nbeyond the cut\r\n";
  ASSERT_TRUE(load(doc));
  show({Key{'8'}});
  EXPECT_EQ(row(1), "before the cut");
  show({Key{'9'}});
  EXPECT_EQ(row(1), "start");
}

TEST_F(Viewer, ReloadReplacesDocument) {
  ASSERT_TRUE(load(chapters));
  // No free_help comes between the two loads: loading has to replace the old document by itself.
  ASSERT_TRUE(load(dos_lines({"0", "/0", "other"})));
  show({});
  EXPECT_EQ(row(1), "other");
}

// Documents of random bytes, rich in headers, digits and line ends, paged
// through with random keys: the viewer reads every key, writes only rows 1
// to 23, and never reads outside its text (the sanitizers watch).
TEST_F(Viewer, RandomDocumentsStayInBounds) {
  const std::string alphabet = "/////0123456789abAZz=-- \r\r\n\n\t\x80\xff.";
  const std::vector<Key> page_keys = {home,     up,       pgup,     down,     pgdn,
                                      Key{'0'}, Key{'1'}, Key{'5'}, Key{'9'}, Key{'a'},
                                      Key{'b'}, Key{'z'}, Key{'A'}, Key{'Z'}, Key{'x'}};
  // The seed is fixed, so a failing round fails again in the same way on the next run.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short cycles.
    // The argument n must not be 0.
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 150; ++round) {
    std::string doc;
    // The first 100 documents have 0 to 63 bytes, where the edge cases lie close together; the
    // last 50 have up to 2,999.
    const uint32_t size = next(round < 100 ? 64 : 3000);
    for (uint32_t i = 0; i < size; ++i) doc += alphabet[next(uint32_t(alphabet.size()))];
    ASSERT_TRUE(load(doc));
    std::vector<Key> keys;
    for (uint32_t i = next(12); i > 0; --i)
      keys.push_back(page_keys[next(uint32_t(page_keys.size()))]);
    show(keys);
    // Documents under two bytes make show_help return without reading, so their keys stay queued.
    // The loop that ends the round drains them before the next one.
    if (size >= 2) {
      EXPECT_EQ(pc.host.queued(), 0u) << "round " << round;
    }
    EXPECT_EQ(trimmed(screen_row(24)) + trimmed(screen_row(25)), "") << "round " << round;
    while (pc.host.queued() > 0 || pc::console::keypressed()) pc::console::readkey();
  }
}

// The manual that ships with the program.
class ShippedManual : public Viewer {
 protected:
  std::string bytes;
  void SetUp() override {
    // Binary mode keeps each CR LF as it is in the file; the checks of line ends and size depend
    // on it.
    std::ifstream f(std::string(KALOSKOP_SOURCE_DIR) + "/data/KALOSKOP.DOC", std::ios::binary);
    // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
    // manual.
    ASSERT_TRUE(f) << "data/KALOSKOP.DOC";
    std::stringstream s;
    s << f.rdbuf();
    bytes = s.str();
  }
  // The lines between CR LF ends.
  std::vector<std::string> lines() const {
    // Bytes after the last CR LF are left out. PlainAsciiLinesWithCrLfUnder64Kb checks that the
    // manual ends with one, so no line is lost.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
      const size_t cr = bytes.find("\r\n", at);
      if (cr == std::string::npos) break;
      out.push_back(bytes.substr(at, cr - at));
      at = cr + 2;
    }
    return out;
  }
};

TEST_F(ShippedManual, PlainAsciiLinesWithCrLfUnder64Kb) {
  // A longer manual would lose its end, since the viewer reads no further than 65,535 bytes.
  EXPECT_LT(bytes.size(), 65535u);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  int n = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Plain char may be signed, and a byte from 0x80 up would then be reported as a negative
    // number.
    const unsigned char c = bytes[i];
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "byte " << i;
    } else if (c == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
    } else {
      ASSERT_TRUE(c >= 32 && c < 127) << "byte " << i << " is " << int(c);
    }
  }
  for (const std::string& l : lines()) {
    ++n;
    EXPECT_LE(l.size(), 80u) << "line " << n;
  }
}

TEST_F(ShippedManual, PagesFitTheScreen) {
  const std::vector<std::string> all = lines();
  // Rows are counted as the viewer fills them: empty lines before the first text take none, and
  // later ones count only once more text follows. The lines "", "a", "", "b", "" make 3 rows.
  int rows = -1;  // -1 before the first header
  std::string header;
  auto close_page = [&] { EXPECT_LE(rows, 23) << "page " << header; };
  int pending_blank = 0;
  for (size_t i = 1; i < all.size(); ++i) {
    const std::string& l = all[i];
    if (!l.empty() && l[0] == '/') {
      if (rows >= 0) close_page();
      header = l;
      rows = 0;
      pending_blank = 0;
    } else if (rows >= 0) {
      if (l.empty()) {
        if (rows > 0) ++pending_blank;
      } else {
        rows += pending_blank + 1;
        pending_blank = 0;
      }
    }
  }
  // No header follows the last page, so it is checked here.
  close_page();
}

TEST_F(ShippedManual, OpensOnItsStartPage) {
  ASSERT_TRUE(load(bytes));
  show({});
  EXPECT_NE(screen_row(1).find("KALOSKOP"), std::string::npos) << screen_row(1);
  EXPECT_EQ(pc::console::cell(1, 1).attribute, bright);
}

// Every hotkey selects a page; every page titles itself with its keys, so
// pressing the chapter digit and then the page letter shows that title.
TEST_F(ShippedManual, EveryHotkeyFindsItsPage) {
  const std::vector<std::string> all = lines();
  ASSERT_FALSE(all.empty());
  std::string hotkeys;
  for (char c : all[0])
    if (c >= '0' && c <= 'z') hotkeys += c;
  ASSERT_FALSE(hotkeys.empty());
  std::vector<std::string> headers;
  for (const std::string& l : all)
    if (!l.empty() && l[0] == '/') headers.push_back(l.substr(1));
  for (char key : hotkeys) {
    bool named = false;
    // A hotkey needs only to occur somewhere in a header: b is covered by /1b.
    for (const std::string& h : headers) named = named || h.find(key) != std::string::npos;
    EXPECT_TRUE(named) << "hotkey " << key << " names no page";
  }
  ASSERT_TRUE(load(bytes));
  for (const std::string& h : headers) {
    // The start page carries the program's name as its title instead of its key;
    // OpensOnItsStartPage checks it.
    if (h == "0") continue;
    ASSERT_FALSE(h.empty());
    std::vector<Key> keys;
    for (char c : h) keys.push_back(Key{uint8_t(c)});
    show(keys);
    // The two blanks are part of the comparison, so a page titled "1a" cannot pass for /1.
    EXPECT_EQ(screen_row(1).substr(0, h.size() + 2), h + "  ") << "page /" << h;
  }
}

// The examples of the file formats read as the manual says they do.
std::string example_after(const std::vector<std::string>& lines, const std::string& intro) {
  size_t i = 0;
  while (i < lines.size() && lines[i].find(intro) == std::string::npos) ++i;
  // If the intro is not found, this goes past the end and the result is empty, which the caller
  // asserts against.
  i += 2;  // the intro line and the blank line after it
  std::string file;
  // The example ends at the first empty line, so it must not contain one. The line ends that
  // lines() removed are put back.
  for (; i < lines.size() && !lines[i].empty(); ++i) file += lines[i] + "\r\n";
  return file;
}

TEST_F(ShippedManual, FormatExamplesRead) {
  const std::string mol = example_after(lines(), "Example (formaldehyde):");
  const std::string dat = example_after(lines(), "Example (water):");
  ASSERT_FALSE(mol.empty());
  ASSERT_FALSE(dat.empty());
  dir.write("EXAMPLE.MOL", mol);
  dir.write("EXAMPLE.DAT", dat);
  // The readers are given bare file names, so the temporary directory has to be current.
  pc::dos::set_current_host_dir(dir.path);

  ASSERT_TRUE(molecule::lies_ein_mol("EXAMPLE.MOL").read);
  EXPECT_EQ(molecule::atomzahl, 4);
  // This stops the test on a wrong count, before the bonds are read by index.
  ASSERT_EQ(molecule::bindzahl, 3);
  EXPECT_EQ(molecule::bind[1].mehrfach, 4) << "DOUBLE and its two blanks";
  EXPECT_EQ(molecule::bind[2].mehrfach, 7);
  EXPECT_DOUBLE_EQ(molecule::Patom[3]->yk, 0.939);
  EXPECT_DOUBLE_EQ(molecule::Patom[3]->xk, -1.12);
  // Both readers fill the same molecule globals, so the first molecule is freed before the second
  // is read.
  molecule::delete_pointerlist();

  ASSERT_TRUE(molecule::lies_ein_dat("EXAMPLE.DAT").read);
  EXPECT_EQ(molecule::atomzahl, 3);
  EXPECT_EQ(molecule::bindzahl, 2);
  EXPECT_DOUBLE_EQ(molecule::Patom[2]->xk, 0.3785);
  EXPECT_DOUBLE_EQ(molecule::Patom[2]->yk, 0.293);
  molecule::delete_pointerlist();
}

}  // namespace
