/*
 * Checks the script language that drives a run, and the code page 437 and UTF-8 conversions beside
 * it. parse_script turns text into a list of events, each with a time in microseconds and the line
 * it came from; key names are resolved as named_key does, and typed text must exist in the code
 * page. Good scripts are compared event by event, while bad ones must give an error that begins
 * with the line number and must leave no events.
 */
#include "frontend/script.h"

#include <gtest/gtest.h>

#include "frontend/cp437.h"
#include "frontend/keys.h"

namespace frontend {
namespace {

using Kind = ScriptEvent::Kind;

struct KeyCase {
  const char* name;
  uint8_t character, scan;
};

TEST(KeyNames, NamesGiveTheirKeystrokes) {
  // Single characters keep their case, so R and r differ in character but share scan code 19,
  // while longer names are accepted in either case. Ctrl with a letter counts from 1 for a to 26
  // for z, and the function keys run from 59 for f1 to 68 for f10.
  const KeyCase cases[] = {
      {"7", '7', 8},      {"+", '+', 13},     {"R", 'R', 19},    {"r", 'r', 19},
      {"#", '#', 4},      {"~", '~', 41},     {"enter", 13, 28}, {"ENTER", 13, 28},
      {"esc", 27, 1},     {"tab", 9, 15},     {"bksp", 8, 14},   {"space", ' ', 57},
      {"up", 0, 72},      {"down", 0, 80},    {"left", 0, 75},   {"right", 0, 77},
      {"home", 0, 71},    {"end", 0, 79},     {"pgup", 0, 73},   {"pgdn", 0, 81},
      {"ins", 0, 82},     {"del", 0, 83},     {"f1", 0, 59},     {"f2", 0, 60},
      {"f9", 0, 67},      {"f10", 0, 68},     {"alt-x", 0, 45},  {"ctrl-a", 1, 30},
      {"ctrl-q", 17, 16}, {"ctrl-z", 26, 44}, {"Ctrl-C", 3, 46},
  };
  for (const KeyCase& c : cases) {
    const std::optional<Keystroke> k = named_key(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(k->character, c.character) << c.name;
    EXPECT_EQ(k->scan, c.scan) << c.name;
  }
}

TEST(KeyNames, UnknownNamesAreRefused) {
  // Mostly near misses: a leading zero in f01, a number past f10, esc and enter under other names,
  // and a blank, which has to be written as space.
  for (const char* name : {"", " ", "f0", "f11", "f01", "ctrl-", "ctrl-1", "ctrl-ab", "alt-y",
                           "return", "\x7f", "\xc3\xa9", "escape", "f1x"}) {
    EXPECT_FALSE(named_key(name).has_value()) << '"' << name << '"';
  }
}

struct GoodScript {
  const char* text;
  std::vector<std::tuple<Kind, uint64_t, int>> events;  // kind, time in ms, line
  uint64_t end_ms;
};

TEST(ScriptParse, CommandsAreTimedByTheWaitsBeforeThem) {
  // Waits add up and take no event of their own: after wait 5 and wait 7 the release comes at 12
  // ms. type gives one event per character, all with the same time and line. Blank and comment
  // lines still count for the numbering, and a wait at the end moves only the end: 1000 +
  // 86,400,000 = 86,401,000 ms.
  const GoodScript cases[] = {
      {"", {}, 0},
      {"# only a comment\n\n   \n", {}, 0},
      {"wait 100\nkey a\nwait 50\nkey b\n", {{Kind::key, 100, 2}, {Kind::key, 150, 4}}, 150},
      {"key a\r\nwait 10\r\nshot one\r\n", {{Kind::key, 0, 1}, {Kind::shot, 10, 3}}, 10},
      {"wait 5\ntype ab\nwait 0\nmouse move 3 -4\nmouse press left\nwait 7\nmouse release right",
       {{Kind::key, 5, 2},
        {Kind::key, 5, 2},
        {Kind::move, 5, 4},
        {Kind::button, 5, 5},
        {Kind::button, 12, 7}},
       12},
      {"  wait 1000   # a pause\n\tkey enter # go\nwait 86400000",
       {{Kind::key, 1000, 2}},
       86'401'000},
      {"key #\nkey # # the hash key", {{Kind::key, 0, 1}, {Kind::key, 0, 2}}, 0},
      {"wait 3\n", {}, 3},
      // A byte-order mark at the start of the text is no part of its first line.
      {"\xEF\xBB\xBFwait 10\r\nkey a\r\n", {{Kind::key, 10, 2}}, 10},
      {"\xEF\xBB\xBF# made on another system\nkey a", {{Kind::key, 0, 2}}, 0},
      {"\xEF\xBB\xBF", {}, 0},
  };
  for (const GoodScript& c : cases) {
    Script s;
    std::string error;
    ASSERT_TRUE(parse_script(c.text, s, error)) << c.text << ": " << error;
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(s.events.size(), c.events.size()) << c.text;
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(s.events[i].kind, std::get<0>(c.events[i])) << c.text << " #" << i;
      // The table is in milliseconds and the events in microseconds, so 150 is compared as
      // 150,000.
      EXPECT_EQ(s.events[i].at_us, std::get<1>(c.events[i]) * 1000) << c.text << " #" << i;
      EXPECT_EQ(s.events[i].line, std::get<2>(c.events[i])) << c.text << " #" << i;
    }
    EXPECT_EQ(s.end_us, c.end_ms * 1000) << c.text;
  }
}

TEST(ScriptParse, ArgumentsAreKept) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      parse_script("mouse move -12 +7\nmouse press middle\nmouse release left\nshot menu_1.a\n"
                   "type a #b\nkey f10\n",
                   s, error))
      << error;
  // Four mouse and shot events, four characters from "a #b" and the final key: 4 + 4 + 1 = 9.
  ASSERT_EQ(s.events.size(), 9u);
  EXPECT_EQ(s.events[0].dx, -12);
  EXPECT_EQ(s.events[0].dy, 7);
  EXPECT_EQ(s.events[1].button, pc::mouse::middle);
  EXPECT_TRUE(s.events[1].down);
  EXPECT_EQ(s.events[2].button, pc::mouse::left);
  EXPECT_FALSE(s.events[2].down);
  EXPECT_EQ(s.events[3].name, "menu_1.a");
  // type takes the rest of the line literally, comment sign and all.
  const std::string typed = {char(s.events[4].key.character), char(s.events[5].key.character),
                             char(s.events[6].key.character), char(s.events[7].key.character)};
  EXPECT_EQ(typed, "a #b");
  EXPECT_EQ(s.events[8].key.scan, 68);
}

TEST(ScriptParse, TypeTakesCodePage437Characters) {
  Script s;
  std::string error;
  ASSERT_TRUE(parse_script("type \xc3\xa4\xc3\x9f\xe2\x94\x80 x", s, error)) << error;  // äß─ x
  // Nine bytes of UTF-8 make five events: characters are counted, not bytes.
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].key.character, 0x84);
  EXPECT_EQ(s.events[1].key.character, 0xE1);
  EXPECT_EQ(s.events[2].key.character, 0xC4);
  EXPECT_EQ(s.events[3].key.character, ' ');
  EXPECT_EQ(s.events[4].key.character, 'x');
}

struct BadScript {
  const char* text;
  int line;
};

TEST(ScriptParse, BadLinesAreNamed) {
  // Many cases lie just past a limit: 86400000 is accepted above and 86400001 is not, and 40000
  // exceeds a signed 16-bit number. Commands, unlike key names, must be in lower case, and shot
  // names may not hold a slash or begin with a dot, so a shot stays in its folder.
  const BadScript cases[] = {
      {"jump 3", 1},
      {"wait\n", 1},
      {"key a\nwait -1", 2},
      {"wait 1x", 1},
      {"wait 86400001", 1},
      {"wait 99999999999999999999999", 1},
      {"wait 1 2", 1},
      {"\n\nkey", 3},
      {"key a b", 1},
      {"key f11", 1},
      {"key return", 1},
      {"type", 1},
      {"type ", 1},
      {"type \xff\xfe", 1},
      {"type \xe2\x82\xac", 1},  // the euro sign is not in code page 437
      {"mouse", 1},
      {"mouse move 1", 1},
      {"mouse move 1 2 3", 1},
      {"mouse move a b", 1},
      {"mouse move 40000 0", 1},
      {"mouse press", 1},
      {"mouse press up", 1},
      {"mouse click left", 1},
      {"shot", 1},
      {"shot ../escape", 1},
      {"shot a/b", 1},
      {"shot .hidden", 1},
      {"shot two words", 1},
      {"shot 12345678901234567890123456789012345678901234567890123456789012345", 1},
      {"Wait 10", 1},
      {"key a\n\xEF\xBB\xBFwait 1", 2},  // a byte-order mark only at the start
      {"\xEF\xBB\xBF\xEF\xBB\xBFwait 1", 1},
  };
  for (const BadScript& c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(parse_script(c.text, s, error)) << c.text;
    EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
        << c.text << " -> " << error;
    // Also after a good first line, as in "key a" followed by "wait -1": a refused script leaves
    // no partial list to play.
    EXPECT_TRUE(s.events.empty()) << c.text;
  }
}

TEST(ScriptParse, AFileThatCannotBeReadIsNamed) {
  Script s;
  std::string error;
  EXPECT_FALSE(load_script("/nonexistent/dir/script.txt", s, error));
  EXPECT_NE(error.find("/nonexistent/dir/script.txt"), std::string::npos) << error;
}

TEST(CodePage437, EveryCodeHasItsOwnCharacter) {
  // Starts at 1 because code 0 shows as a space, which leads back to 32 and not to 0. Coming back
  // to the same code also proves the characters distinct: of two codes sharing one, at least one
  // would return as the other.
  for (int code = 1; code < 256; ++code) {
    const char32_t u = cp437_to_unicode(uint8_t(code));
    const std::optional<uint8_t> back = unicode_to_cp437(u);
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code) << code;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(cp437_to_unicode(0xB3), U'│');
  EXPECT_EQ(cp437_to_unicode(0xDB), U'█');
  EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
}

TEST(CodePage437, Utf8RoundTripsAndRejectsMalformedText) {
  // Code 0 can take part here, since characters are compared and not codes.
  for (int code = 0; code < 256; ++code) {
    std::string s;
    append_utf8(s, cp437_to_unicode(uint8_t(code)));
    std::vector<char32_t> back;
    ASSERT_TRUE(decode_utf8(s, back)) << code;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], cp437_to_unicode(uint8_t(code)));
  }
  // In order: a continuation byte alone, two sequences cut short, an overlong form of the slash, a
  // surrogate, a five-byte form, a lead byte followed by plain text, and U+110000, one past the
  // last code point.
  for (const char* bad : {"\x80", "\xc3", "\xe2\x94", "\xc0\xaf", "\xed\xa0\x80",
                          "\xf8\x88\x80\x80\x80", "a\xc3(", "\xf4\x90\x80\x80"}) {
    std::vector<char32_t> out;
    EXPECT_FALSE(decode_utf8(bad, out)) << bad;
  }
}

}  // namespace
}  // namespace frontend
