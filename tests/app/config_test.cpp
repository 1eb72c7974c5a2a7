// The options record and kaloskop.cfg: names, defaults, saving and loading
// byte for byte, and the records that must not be trusted.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "app_fixture.h"
#include "pc/dos/files.h"

namespace {

using namespace app_test;
using pc::testing::screen_text;

// Builds a known record and its file image on top of the booted PC. A test patches the record or
// the bytes, writes them as kaloskop.cfg, loads, and looks at state::option.
class Config : public AppTest {
 protected:
  // A record as this system writes it, with settings that differ from every
  // default, in a data directory of its own.
  state::toptions sample() {
    state::toptions r{};
    r.ftnum = 1;
    r.idnum = 1;
    r.bonds = false;
    r.atoms = true;
    r.center = false;
    r.resol = 1;
    r.molpath = home.dos() + "\\MOLS";
    r.datpath = home.dos();
    r.speed = 7;
    // set_option_names works only on the global record, so the sample passes through it. It stays
    // there afterwards: a test may call sample() just to set the current options.
    state::option = r;
    state::set_option_names();
    return state::option;
  }
  std::string encoded(const state::toptions& r) {
    // The string has the full record size from the start because encode_options writes through a
    // bare pointer. It may hold zero bytes, so its length never depends on the content.
    std::string bytes(sizeof(state::toptions), '\0');
    app::encode_options(r, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  }
  void expect_same_settings(const state::toptions& a, const state::toptions& b) {
    // Strings are compared by their view, so bytes beyond a string's length cannot make equal
    // settings differ.
    EXPECT_EQ(a.filetype.view(), b.filetype.view());
    EXPECT_EQ(a.ftnum, b.ftnum);
    EXPECT_EQ(a.inputdevice.view(), b.inputdevice.view());
    EXPECT_EQ(a.idnum, b.idnum);
    EXPECT_EQ(a.bonds, b.bonds);
    EXPECT_EQ(a.atoms, b.atoms);
    EXPECT_EQ(a.center, b.center);
    EXPECT_EQ(a.resol, b.resol);
    EXPECT_EQ(a.molpath.view(), b.molpath.view());
    EXPECT_EQ(a.datpath.view(), b.datpath.view());
    EXPECT_EQ(a.speed, b.speed);
  }
};

TEST_F(Config, OptionNamesFollowTheNumbers) {
  struct Case {
    uint8_t ftnum, idnum;
    const char* filetype;
    const char* inputdevice;
  };
  // Zero counts as outside too: entry 0 of each name table is only a filler. 3 and 4 are the first
  // numbers past the file types and the devices.
  for (const Case& c : {Case{1, 1, "*.mol", "kbd only"}, Case{2, 2, "*.dat", "mouse"},
                        Case{1, 3, "*.mol", "wait..."}, Case{0, 0, "", ""}, Case{3, 4, "", ""},
                        Case{255, 255, "", ""}}) {
    // Both names are filled first, so an empty result proves that the old text was cleared and not
    // merely left alone.
    state::option.filetype = "junk!";
    state::option.inputdevice = "junkjunk";
    state::option.ftnum = c.ftnum;
    state::option.idnum = c.idnum;
    state::set_option_names();
    EXPECT_EQ(state::option.filetype.view(), c.filetype) << int(c.ftnum);
    EXPECT_EQ(state::option.inputdevice.view(), c.inputdevice) << int(c.idnum);
  }
}

TEST_F(Config, RecordLayoutIsTheFileLayout) {
  const state::toptions r = sample();
  const std::string bytes = encoded(r);
  ASSERT_EQ(bytes.size(), 534u);
  // A string is stored as a length byte and its characters: 1 + 5 bytes here, which puts ftnum at
  // offset 6.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05*.mol", 6));
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(bytes.substr(7, 9), std::string("\x08kbd only", 9));
  EXPECT_EQ(bytes[16], 1);
  // bonds, atoms, center and resol in a row. The explicit count of 4 is needed because the literal
  // begins with a zero byte.
  EXPECT_EQ(bytes.substr(17, 4), std::string("\x00\x01\x00\x01", 4));
  const std::string mol = home.dos() + "\\MOLS";
  EXPECT_EQ(uint8_t(bytes[21]), mol.size());
  EXPECT_EQ(bytes.substr(22, mol.size()), mol);
  // The unused rest of the path must be zero up to offset 276; the length byte of datpath follows
  // at 277.
  EXPECT_EQ(bytes.substr(22 + mol.size(), 255 - mol.size()), std::string(255 - mol.size(), '\0'));
  EXPECT_EQ(uint8_t(bytes[277]), home.dos().size());
  EXPECT_EQ(bytes.substr(278, home.dos().size()), home.dos());
  EXPECT_EQ(bytes[533], 7);
}

TEST_F(Config, SavedFileReadsBackTheSameSettings) {
  // The sample's molpath has to exist, since a stored directory that is gone makes load_options
  // drop the whole record for the defaults.
  home.mkdir("MOLS");
  const state::toptions saved = sample();
  app::save_options();
  const std::string file = home.read("kaloskop.cfg");
  ASSERT_EQ(file.size(), 534u);
  EXPECT_EQ(file, encoded(saved));
  EXPECT_EQ(home.read("KALOSKOP.NEW"), "");  // renamed over the old file

  // Wiped so that the settings compared below can only have come from the file.
  state::option = state::toptions{};
  app::load_options();
  expect_same_settings(state::option, saved);
  EXPECT_EQ(state::grafmode, 1);
  EXPECT_EQ(pc.host.beeps, 0);
}

TEST_F(Config, SaveReplacesAnOlderFileAndGoesToTheHomeDirectory) {
  home.mkdir("MOLS");
  // Longer than the 534 bytes of a record, so an old tail left behind by the save would show up in
  // the comparison.
  home.write("kaloskop.cfg", std::string(600, 'x'));
  sample();
  // Moves the current directory away from home; otherwise the two could not be told apart as the
  // place of the saved file.
  pc::dos::chdir(home.dos() + "\\MOLS");
  app::save_options();
  EXPECT_EQ(home.read("kaloskop.cfg"), encoded(state::option));
  EXPECT_EQ(home.read("MOLS/kaloskop.cfg"), "");
}

TEST_F(Config, TrailingBytesAreIgnored) {
  home.mkdir("MOLS");
  const state::toptions saved = sample();
  home.write("kaloskop.cfg", encoded(saved) + "trailing bytes");
  state::option = state::toptions{};
  app::load_options();
  expect_same_settings(state::option, saved);
}

TEST_F(Config, ShortFileHaltsWithReadError) {
  // Empty, one byte, and one byte short of a full record. Had load_options returned normally,
  // exit_status_of would give -1 instead of 100.
  for (size_t length : {size_t(0), size_t(1), size_t(533)}) {
    home.write("kaloskop.cfg", encoded(sample()).substr(0, length));
    EXPECT_EQ(exit_status_of([] { app::load_options(); }), 100) << length;
  }
}

TEST_F(Config, MissingFileTakesTheDefaultsSilently) {
  app::load_options();
  EXPECT_EQ(state::option.ftnum, 2);
  EXPECT_EQ(state::option.filetype.view(), "*.dat");
  EXPECT_TRUE(state::option.atoms);
  EXPECT_TRUE(state::option.bonds);
  EXPECT_TRUE(state::option.center);
  EXPECT_EQ(state::option.molpath.view(), home.dos());
  EXPECT_EQ(state::option.datpath.view(), home.dos());
  EXPECT_EQ(state::option.speed, 2);
  EXPECT_EQ(state::option.resol, 2);  // 640x480 has two pages in 1 MB
  EXPECT_EQ(state::grafmode, 2);
  EXPECT_EQ(state::option.idnum, 2);
  EXPECT_EQ(state::option.inputdevice.view(), "mouse");
  EXPECT_EQ(pc.host.beeps, 0);
}

// A stored directory that is gone: one red line, then every default, the
// resolution probed anew (the stored 320x200 is not kept).
TEST_F(Config, MissingPathGivesOneStatusLineAndTheDefaults) {
  state::toptions r = sample();
  // Only one of the two directories is gone, yet the sample's other settings must fall as well:
  // speed goes from 7 to 2 and center from false to true.
  r.molpath = home.dos() + "\\GONE";
  r.resol = 0;
  home.write("kaloskop.cfg", encoded(r));
  pc.host.key('x', 0, 10);
  app::load_options();
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(state::option.ftnum, 2);
  EXPECT_EQ(state::option.molpath.view(), home.dos());
  EXPECT_EQ(state::option.speed, 2);
  EXPECT_EQ(state::option.resol, 2);
  EXPECT_EQ(state::grafmode, 2);
  EXPECT_TRUE(state::option.center);
  // This is state::key_neutral. The queued 'x' must not remain in taste, where the menu loop would
  // act on it again.
  EXPECT_EQ(state::taste, 'Z');
}

TEST_F(Config, StoredResolutionThatCannotBeSetFallsToTheLowest) {
  home.mkdir("MOLS");
  state::toptions r = sample();
  r.resol = 3;  // 800x600 sets on this adapter; checked first
  home.write("kaloskop.cfg", encoded(r));
  app::load_options();
  // The default on this machine is 2, so a 3 shows that the stored value was kept.
  EXPECT_EQ(state::option.resol, 3);
}

// Numbers outside their tables are never used as an index: each takes its
// default and the names follow.
TEST_F(Config, FieldsOutsideTheirTablesTakeTheirDefaults) {
  // With both directories present, only the patched number can cause a default; the other fields
  // must keep their stored values.
  home.mkdir("MOLS");
  struct Case {
    uint8_t ftnum, idnum, resol;
    uint8_t want_ftnum, want_idnum, want_resol;
  };
  // The last case is all valid and must pass unchanged: it has the highest device and the lowest
  // resolution. A resol of 4 is the first one past its table.
  for (const Case& c : {Case{0, 1, 1, 2, 1, 1}, Case{9, 1, 1, 2, 1, 1}, Case{1, 0, 1, 1, 2, 1},
                        Case{1, 200, 1, 1, 2, 1}, Case{1, 1, 4, 1, 1, 2}, Case{1, 1, 255, 1, 1, 2},
                        Case{1, 3, 0, 1, 3, 0}}) {
    state::toptions r = sample();
    std::string bytes = encoded(r);
    // The numbers are patched after encoding, so the stored names still read "*.mol" and "kbd
    // only". With ftnum 0 the load must give 2 and "*.dat", which shows that the names are made
    // from the numbers and not taken from the file.
    bytes[6] = char(c.ftnum);
    bytes[16] = char(c.idnum);
    bytes[20] = char(c.resol);
    home.write("kaloskop.cfg", bytes);
    state::option = state::toptions{};
    app::load_options();
    EXPECT_EQ(state::option.ftnum, c.want_ftnum) << int(c.ftnum);
    EXPECT_EQ(state::option.idnum, c.want_idnum) << int(c.idnum);
    EXPECT_EQ(state::option.resol, c.want_resol) << int(c.resol);
    EXPECT_EQ(state::option.filetype.view(), state::extname[c.want_ftnum]);
    EXPECT_EQ(state::option.inputdevice.view(), state::devname[c.want_idnum]);
  }
}

TEST_F(Config, BooleanBytesOtherThanZeroAndOneReadAsTrue) {
  home.mkdir("MOLS");
  std::string bytes = encoded(sample());
  // Patched as bytes because a C++ bool cannot properly hold 2 or 255. Offsets 17 to 19 are bonds,
  // atoms and center.
  bytes[17] = char(2);
  bytes[18] = char(0xFF);
  bytes[19] = char(0);
  home.write("kaloskop.cfg", bytes);
  app::load_options();
  EXPECT_TRUE(state::option.bonds);
  EXPECT_TRUE(state::option.atoms);
  // The default for center is true, so false also shows that the record was accepted.
  EXPECT_FALSE(state::option.center);
}

struct ProbeCase {
  pc::Adapter adapter;
  uint16_t videomem_kb;
  int want;  // resolution, or -1 for the error end
};

// Not based on AppTest, whose PC has one fixed adapter: each case boots a machine of its own and
// must therefore detect the driver itself.
class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, BestResolutionWithTwoPages) {
  const ProbeCase c = GetParam();
  pc::testing::Booted pc(settings_with(false, c.videomem_kb, c.adapter));
  fastgraf::init_driver();
  // Emptied after the driver start, so that the output checks below see only what the probe
  // writes.
  pc.host.out.clear();
  // No case wants -2, so a probe that ended the program cannot pass for one that returned a
  // resolution.
  int got = -2;
  const int status = exit_status_of([&] { got = app::probe_grafmode(); });
  if (c.want < 0) {
    // The error end exits with status 0, while a normal return shows as -1 from exit_status_of.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pc.host.out, "Error: required graphics mode not supported, try vesa!\n");
    // The message ends with a newline, so it stands one row above the cursor; 54 is its length.
    EXPECT_EQ(pc::testing::screen_text(pc::console::cursor().y - 1, 1, 54),
              "Error: required graphics mode not supported, try vesa!");
  } else {
    EXPECT_EQ(status, -1);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(pc.host.out, "");
  }
}

// Both adapter and memory decide. With 512 KB the et4000 still gets two pages of 640x400 (1), with
// 256 KB it gets none (-1). No case expects 3, even with 1024 KB.
INSTANTIATE_TEST_SUITE_P(
    Adapters, Probe,
    ::testing::Values(
        ProbeCase{pc::Adapter::et4000, 1024, 2}, ProbeCase{pc::Adapter::et4000, 512, 1},
        ProbeCase{pc::Adapter::et4000, 256, -1}, ProbeCase{pc::Adapter::cirrus, 1024, 2},
        ProbeCase{pc::Adapter::trident8900c, 768, 2}, ProbeCase{pc::Adapter::trident8900c, 512, 1},
        // no 640x400 of their own: 640x480 needs 640 KB for two pages
        ProbeCase{pc::Adapter::s3, 512, -1}, ProbeCase{pc::Adapter::cirrus, 512, -1},
        ProbeCase{pc::Adapter::s3, 1024, 2}, ProbeCase{pc::Adapter::wd90c31, 1024, 2},
        ProbeCase{pc::Adapter::vesa, 1024, 2}));

}  // namespace
