/*
 * Checks how DOS text files are read line by line: which byte sequences end a line, where the text
 * ends, how long lines are cut, and which codes come back for a missing or closed file. Most cases
 * go through one helper that writes the content to a temporary file, opens it, reads a fixed
 * number of lines and closes it. A booted machine must exist before a file is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dirsearch.h"
#include "pc/dos/textfile.h"
#include "pc/testing/test_host.h"

namespace {

using pc::testing::TempDir;

// Reads `count` lines of a file holding `content`.
std::vector<std::string> lines_of(const std::string& content, int count) {
  TempDir dir;
  dir.write("T.TXT", content);
  pc::dos::TextFile t;
  EXPECT_EQ(pc::dos::open_text(t, dir.dos() + "\\T.TXT"), 0);
  std::vector<std::string> lines;
  // Reads a given number of lines instead of stopping at the end, so a case can also show what
  // reading past the end returns.
  for (int i = 0; i < count; ++i) {
    // A read that succeeds without setting `line` would leave this text behind and fail the
    // comparison.
    std::string line = "not read";
    EXPECT_EQ(pc::dos::read_line(t, line), 0);
    lines.push_back(line);
  }
  EXPECT_EQ(pc::dos::close_text(t), 0);
  return lines;
}

TEST(DosText, LineEnds) {
  pc::testing::Booted machine;
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  // Reads beyond the text succeed with empty lines. "\x1A" and "abc" are separate literals because
  // a hex escape would take the letters as further digits.
  const Case cases[] = {
      {"a\r\nb\r\nc", {"a", "b", "c", ""}},
      {"a\rb\rc\r", {"a", "b", "c", ""}},
      {"a\nb\nc\n", {"a", "b", "c", ""}},
      {"a\r\rb", {"a", "", "b", ""}},  // CR CR is two line ends
      {"a\n\rb", {"a", "", "b", ""}},  // LF then a CR of its own
      {"a\r\n\nb", {"a", "", "b", ""}},
      {"x\x1Ay\r\nz", {"x", "", ""}},  // control-Z ends the text
      {"\x1A"
       "abc",
       {"", ""}},
      {"", {"", "", ""}},                    // reading past the end
      {"tab\there  ", {"tab\there  ", ""}},  // kept as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    EXPECT_EQ(lines_of(c.content, int(c.lines.size())), c.lines);
  }
}

TEST(DosText, LongLinesAreCutTo255) {
  pc::testing::Booted machine;
  const std::string long_line(300, 'x');
  const std::string exact(255, 'y');
  const auto lines = lines_of(long_line + "\r\n" + exact + "\nnext", 3);
  // The 45 characters past the limit are dropped and do not become a line of their own.
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], exact);
  EXPECT_EQ(lines[2], "next");
}

TEST(DosText, LinesAcrossTheReadAheadBoundary) {
  pc::testing::Booted machine;
  // CR at the end of one read-ahead block, LF at the start of the next.
  std::string content(4095, 'a');
  // The CR is byte 4095 counted from 0, and the LF is byte 4096.
  content += "\r\nb";
  const auto lines = lines_of(content, 3);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "");
}

TEST(DosText, EofAndRewind) {
  pc::testing::Booted machine;
  TempDir dir;
  dir.write("a.txt", "one\r\ntwo\r\n\x1Ajunk");
  pc::dos::TextFile t;
  ASSERT_EQ(pc::dos::open_text(t, dir.dos() + "\\A.TXT"), 0);
  std::string line;
  EXPECT_FALSE(pc::dos::text_eof(t));
  pc::dos::read_line(t, line);
  EXPECT_EQ(line, "one");
  pc::dos::read_line(t, line);
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(pc::dos::text_eof(t));  // control-Z is next
  // Rewinding must also undo the end reached at control-Z.
  EXPECT_EQ(pc::dos::rewind(t), 0);
  EXPECT_FALSE(pc::dos::text_eof(t));
  pc::dos::read_line(t, line);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(pc::dos::close_text(t), 0);
}

TEST(DosText, MissingFileAndClosedFile) {
  pc::testing::Booted machine;
  TempDir dir;
  pc::dos::TextFile t;
  EXPECT_EQ(pc::dos::open_text(t, dir.dos() + "\\NONE.TXT"), 2);
  std::string line;
  // 2 is "file not found" and 103 "file not open". A closed file also reports its end, so a loop
  // that reads until then stops.
  EXPECT_EQ(pc::dos::read_line(t, line), 103);
  EXPECT_TRUE(pc::dos::text_eof(t));
  EXPECT_EQ(pc::dos::close_text(t), 103);
}

}  // namespace
