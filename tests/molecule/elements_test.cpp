#include "molecule/elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "molecule/model.h"
#include "reader_fixture.h"
#include "scene/scene.h"

namespace {

using molecule::element;
using moltest::ReaderTest;

class ElementTable : public ReaderTest {
 protected:
  void TearDown() override {
    molecule::free_perisys();
    ReaderTest::TearDown();
  }
  // A table file of a heading and the given entry lines, CR LF ends.
  void read_table(const std::vector<std::string>& entries, const std::string& heading = "heading") {
    std::string text = heading + "\r\n";
    for (const std::string& e : entries) text += e + "\r\n";
    dir.write("KALOSKOP.TAB", text);
    molecule::read_perisys();
  }
};

struct EntryCase {
  const char* line;  // columns: name 1-4, offset 8-10, size 13-16, symbol 20-21
  const char* bezeich;
  int16_t farbe;
  double groesse;
  const char* symbol;
};

//                1234567890123456789012
const EntryCase entry_cases[] = {
    {"C       32  1.70   C   carbon", "C   ", 32, 1.70, "C "},
    {"CL      80  1.75   Cl", "CL  ", 80, 1.75, "Cl"},
    {"X      5        ", "X   ", 0, 0, ""},  // offset left-aligned: 0
    {"X        5", "X   ", 5, 0, ""},        // right-aligned: its value
    {"X       -5", "X   ", -5, 0, ""},       // negative kept as written
    {"X      $1F", "X   ", 31, 0, ""},
    {"X           1.5 ", "X   ", 0, 0, ""},    // size in 13-15, blank in 16: 0
    {"X            1.5", "X   ", 0, 1.5, ""},  // size in 14-16
    {"X            .75", "X   ", 0, 0.75, ""},
    {"X           xx.5", "X   ", 0, 0, ""},
    {"X                  C", "X   ", 0, 0, "C "},     // one letter, then the line ends
    {"X                  C ", "X   ", 0, 0, "C "},    // one letter and a blank
    {"X                   C", "X   ", 0, 0, " C"},    // blank and letter stays so
    {"X                  Na22", "X   ", 0, 0, "Na"},  // columns after 21 ignored
    {"ab", "ab", 0, 0, ""},                           // short line: name as far as it goes
    {"lower", "lowe", 0, 0, ""},                      // no change of case, 4 kept
    {"", "", 0, 0, ""},
    {"   7 16", "   7", 0, 0, ""},  // blanks belong to the name; shorter than 8
};

TEST_F(ElementTable, EntryColumns) {
  std::vector<std::string> lines;
  for (const EntryCase& c : entry_cases) lines.push_back(c.line);
  read_table(lines);
  for (size_t i = 0; i < std::size(entry_cases); ++i) {
    const EntryCase& c = entry_cases[i];
    const molecule::telement& e = element[i + 1];
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    EXPECT_EQ(e.bezeich.str(), c.bezeich);
    EXPECT_EQ(e.farbe, c.farbe);
    EXPECT_DOUBLE_EQ(e.groesse, c.groesse);
    EXPECT_EQ(e.symbol.str(), c.symbol);
  }
}

TEST_F(ElementTable, HeadingIsSkippedEvenWhenItLooksLikeAnEntry) {
  read_table({"O       64  1.52   O"}, "H       16  1.20   H");
  EXPECT_EQ(element[1].bezeich.str(), "O   ");
  EXPECT_EQ(element[1].farbe, 64);
}

TEST_F(ElementTable, ExactlyTheEntryLinesAreRead) {
  struct LengthCase {
    int entry_lines;
    int last_filled;  // entries 1..last_filled come from the file
  };
  for (LengthCase c : {LengthCase{129, 127}, {127, 127}, {49, 49}, {0, 0}}) {
    SCOPED_TRACE(c.entry_lines);
    std::vector<std::string> lines;
    for (int i = 1; i <= c.entry_lines; ++i)
      lines.push_back(moltest::format("E%-3d   %3d  1.00   Ab", i % 1000, i));
    read_table(lines);
    for (int i = 1; i <= molecule::maxele; ++i) {
      SCOPED_TRACE(i);
      if (i <= c.last_filled) {
        EXPECT_EQ(element[i].farbe, i);
        EXPECT_EQ(element[i].symbol.str(), "Ab");
      } else {
        EXPECT_EQ(element[i].bezeich.str(), "");
        EXPECT_EQ(element[i].farbe, 0);
        EXPECT_EQ(element[i].groesse, 0);
        EXPECT_EQ(element[i].symbol.str(), "");
      }
    }
  }
}

TEST_F(ElementTable, LineEndsAndControlZ) {
  // Bare CR ends a line as well as CR LF; control-Z ends the text.
  dir.write("KALOSKOP.TAB",
            "head\rA        1\r\nB        2\rC        3\x1a"
            "D        4\r\n");
  molecule::read_perisys();
  EXPECT_EQ(element[1].bezeich.str(), "A   ");
  EXPECT_EQ(element[2].farbe, 2);
  EXPECT_EQ(element[3].farbe, 3);
  EXPECT_EQ(element[4].bezeich.str(), "");  // after the control-Z
}

TEST_F(ElementTable, MissingTableEndsTheProgramWithItsErrorNumber) {
  try {
    molecule::read_perisys();
    FAIL() << "read_perisys returned without a table file";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.status, 2);  // file not found
  }
}

// The table the program ships.
class ShippedTable : public ElementTable {
 protected:
  void SetUp() override {
    ElementTable::SetUp();
    std::ifstream in(KALOSKOP_SOURCE_DIR "/data/KALOSKOP.TAB", std::ios::binary);
    ASSERT_TRUE(in) << "data/KALOSKOP.TAB missing";
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    dir.write("KALOSKOP.TAB", text);
    molecule::read_perisys();
  }
  std::string text;

  // The entry a "*.mol" name selects, looked up as the viewer does: upper
  // case, all four characters, first match. 0 when none matches.
  static int mol_entry(std::string name) {
    for (char& ch : name)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    for (int j = 1; j <= molecule::maxele; ++j)
      if (element[j].bezeich == name && (element[j].farbe & 0xFF) != 255) return j;
    return 0;
  }
};

TEST_F(ShippedTable, IsADosTextFileOf128Lines) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF in line " << lines;
    }
    EXPECT_TRUE(text[i] == '\r' || text[i] == '\n' || (text[i] >= 32 && text[i] < 127))
        << "byte " << i;
  }
  EXPECT_EQ(lines, 128u);
}

TEST_F(ShippedTable, EveryEntryIsFilledAndDistinct) {
  std::set<std::string> names;
  for (int j = 1; j <= molecule::maxele; ++j) {
    SCOPED_TRACE(j);
    const molecule::telement& e = element[j];
    EXPECT_EQ(e.bezeich.size(), 4u);  // padded to four columns
    EXPECT_NE(e.bezeich.view().substr(0, 1), " ");
    for (char ch : e.bezeich.view())
      EXPECT_FALSE(ch >= 'a' && ch <= 'z') << "lower case in a mol name";
    EXPECT_TRUE(names.insert(e.bezeich.str()).second) << "name twice: " << e.bezeich.str();
    EXPECT_EQ(e.symbol.size(), 2u);  // an empty symbol would catch atoms without a name
    EXPECT_TRUE(e.symbol.text[0] >= 'A' && e.symbol.text[0] <= 'Z');
    // Colour offsets select one of the palette's ramps.
    EXPECT_TRUE(e.farbe >= 16 && e.farbe <= 240 && e.farbe % 16 == 0) << e.farbe;
    EXPECT_GT(e.groesse, 1.0);
    EXPECT_LT(e.groesse, 4.5);
  }
}

// The size an element the table lacks is drawn with lies within the
// table's sizes, between hydrogen and carbon, not among the largest atoms.
TEST_F(ShippedTable, TheFallbackSizeIsAMiddlingOne) {
  double smallest = 1e9, largest = 0;
  for (int j = 1; j <= molecule::maxele; ++j) {
    smallest = std::min(smallest, element[j].groesse);
    largest = std::max(largest, element[j].groesse);
  }
  EXPECT_LT(smallest, scene::unknown_groesse);
  EXPECT_GT(largest, 2 * scene::unknown_groesse);
  EXPECT_LT(element[mol_entry("H   ")].groesse, scene::unknown_groesse);
  EXPECT_GT(element[mol_entry("C   ")].groesse, scene::unknown_groesse);
}

// Sizes on the scale of the fallback: 2.7 x (0.25 + half the covalent
// radius), carbon 1.70; hydrogen smaller than carbon, carbon smaller than
// the heavier atoms and the metals.
TEST_F(ShippedTable, CommonElementsHaveTheirCpkGroupsAndSizes) {
  struct Expect {
    const char* mol_name;
    const char* dat_symbol;
    int16_t offset;
    double radius;
  };
  const Expect expected[] = {
      {"H", "H ", 16, 1.11},  {"C", "C ", 32, 1.70},   {"N", "N ", 48, 1.62},
      {"O", "O ", 64, 1.57},  {"CL", "Cl", 80, 2.05},  {"F", "F ", 80, 1.43},
      {"BR", "Br", 96, 2.30}, {"I", "I ", 128, 2.54},  {"S", "S ", 176, 2.11},
      {"P", "P ", 160, 2.13}, {"FE", "Fe", 160, 2.46}, {"NA", "Na", 208, 2.92},
  };
  for (const Expect& x : expected) {
    SCOPED_TRACE(x.mol_name);
    int j = mol_entry(x.mol_name + std::string(4 - std::strlen(x.mol_name), ' '));
    ASSERT_NE(j, 0);
    EXPECT_EQ(element[j].symbol.str(), x.dat_symbol);
    EXPECT_EQ(element[j].farbe, x.offset);
    EXPECT_DOUBLE_EQ(element[j].groesse, x.radius);
  }
}

TEST_F(ShippedTable, AlchemyTypesShareTheirElementsEntry) {
  struct TypeCase {
    const char* type;
    const char* element;
  };
  const TypeCase types[] = {
      {"C1  ", "C   "}, {"C2  ", "C   "}, {"C3  ", "C   "}, {"CAR ", "C   "}, {"N1  ", "N   "},
      {"N2  ", "N   "}, {"N3  ", "N   "}, {"NPL3", "N   "}, {"N3+ ", "N   "}, {"NAM ", "N   "},
      {"NAR ", "N   "}, {"O2  ", "O   "}, {"O3  ", "O   "}, {"S2  ", "S   "}, {"S3  ", "S   "},
      {"SO  ", "S   "}, {"SO2 ", "S   "}, {"P3  ", "P   "}, {"P4  ", "P   "},
  };
  for (const TypeCase& t : types) {
    SCOPED_TRACE(t.type);
    int j = mol_entry(t.type), k = mol_entry(t.element);
    ASSERT_NE(j, 0);
    ASSERT_NE(k, 0);
    EXPECT_EQ(element[j].farbe, element[k].farbe);
    EXPECT_EQ(element[j].groesse, element[k].groesse);
    EXPECT_EQ(element[j].symbol.str(), element[k].symbol.str());
  }
  for (const char* pseudo : {"DU  ", "LP  "}) EXPECT_NE(mol_entry(pseudo), 0) << pseudo;
}

}  // namespace
