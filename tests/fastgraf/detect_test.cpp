/*
 * Boots an emulated machine for each adapter and memory size and checks what the driver's
 * detection makes of it: kind, name, memory, the lines it prints and whether it goes on. One table
 * of expected results serves the full start-up, the single probes and the machines without a VESA
 * BIOS. The driver keeps its results in globals that outlive a machine, so a test that calls a
 * probe without the start-up must reset them first. Printed text is compared twice, on the
 * emulated screen and in the host's output.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver_fixture.h"
#include "pc/console.h"

namespace {

using fgtest::DriverPc;
using pc::Adapter;
using pc::testing::headless;

// The memory a chip's size bits can tell: the largest of its sizes not
// above the memory fitted, else its smallest.
uint16_t Encodable(uint16_t kb, std::initializer_list<uint16_t> sizes) {
  // The list must ascend, since the last size that fits wins. From 256, 512 and 1024, a board with
  // 2048K gives 1024 and one with 128K falls back to 256.
  uint16_t best = *sizes.begin();
  for (uint16_t s : sizes)
    if (s <= kb) best = s;
  return best;
}

// What detection must report for one adapter. Kind 0 is driven through VESA and kind 9 is not
// supported; memory turns the fitted size into the one the driver reports.
struct Expected {
  Adapter adapter;
  const char* name;
  uint8_t kind;
  bool warns;
  uint16_t (*memory)(uint16_t fitted_kb);
  bool (*probe)();  // the driver's probe that answers as this chip; none on the plain VGA
};

uint16_t Steps3(uint16_t kb) { return Encodable(kb, {256, 512, 1024}); }
uint16_t Exact(uint16_t kb) { return kb; }
// The reported size is 512K whatever is fitted.
uint16_t Half(uint16_t) { return 512; }
uint16_t OldTrident(uint16_t kb) { return kb >= 512 ? 512 : 256; }
// Two answers only: 1024K from that size up, else 512K.
uint16_t S3Flag(uint16_t kb) { return kb >= 1024 ? 1024 : 512; }
// A VESA board reports its memory through the BIOS.
uint16_t Vesa(uint16_t kb) { return kb; }
uint16_t Unknown(uint16_t) { return 256; }

// The table needs one row for each adapter. Chips of one family share a probe and are told apart
// by name, sometimes by kind too, as with the Tridents.
const Expected expected[] = {
    {Adapter::et4000, "Tseng ET4000", 5, false, Steps3, fastgraf::DetectTseng},
    {Adapter::et3000, "Tseng ET3000", 4, true, Half, fastgraf::DetectTseng},
    {Adapter::cirrus, "Cirrus 54xx", 1, false, Steps3, fastgraf::DetectCirrus},
    // Version 01h passes the probe without a kind: driven through VESA.
    {Adapter::trident8800br, "Trident TR8800BR", 0, false, OldTrident, fastgraf::DetectTrident},
    {Adapter::trident8800cs, "Trident TR8800CS", 2, true, OldTrident, fastgraf::DetectTrident},
    {Adapter::trident8900, "Trident TR8900", 3, false, Exact, fastgraf::DetectTrident},
    {Adapter::trident8900c, "Trident TR8900C", 3, false, Exact, fastgraf::DetectTrident},
    {Adapter::trident9000, "Trident TR9000", 3, false, Exact, fastgraf::DetectTrident},
    {Adapter::oak037c, "Oak OTI037c", 6, true, Steps3, fastgraf::DetectOak},
    {Adapter::oak067, "Oak OTI-067", 6, true, Steps3, fastgraf::DetectOak},
    {Adapter::oak077, "Oak OTI-077", 6, true, Steps3, fastgraf::DetectOak},
    {Adapter::s3, "S3 ", 7, false, S3Flag, fastgraf::DetectS3},
    {Adapter::s3_911, "S3 86c911", 7, false, S3Flag, fastgraf::DetectS3},
    {Adapter::s3_911a, "S3 86c911A", 7, false, S3Flag, fastgraf::DetectS3},
    {Adapter::pvga1a, "Paradise PVGA1A", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c00, "Western Digital WD90C00", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c10, "Western Digital WD90C10", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c11, "Western Digital WD90C11", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c2x, "Western Digital WD90C2x", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c30, "Western Digital WD90C30", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::wd90c31, "Western Digital WD90C31", 8, false, Steps3, fastgraf::DetectParadise},
    {Adapter::vesa, "VESA", 0, false, Vesa, fastgraf::DetectVesa},
    {Adapter::vga, "unknown!", 9, false, Unknown, nullptr},
};

// The leading blanks belong to the text and are compared as well.
const char* const warning[4] = {
    "warning - graphic routines for this chipset have not been",
    "          tested at all - proceed at own risk",
    "          (force VESA by SET VESA=ON and load a VESA driver",
    "           if it doesn't work)",
};

// Screen rows are filled up with blanks; only those at the end are cut, so indentation still
// counts.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

TEST(Detection, EveryAdapterAndMemorySize) {
  fgtest::VesaEnv no_vesa(nullptr);
  // An adapter added to the list without a row here fails at once.
  ASSERT_EQ(std::size(expected), std::size(pc::testing::all_adapters));
  int cases = 0;
  for (const Expected& e : expected) {
    for (uint16_t kb : pc::testing::all_memory_kb) {
      SCOPED_TRACE(std::string(pc::adapter_name(e.adapter)) + " " + std::to_string(kb) + "K");
      DriverPc m(headless(e.adapter, kb));
      ++cases;
      // Without an argument Start leaves a key waiting, so chips that warn do not block.
      const bool started = m.Start();
      EXPECT_EQ(fastgraf::chipset, e.kind);
      EXPECT_EQ(fastgraf::chipname, e.name);
      EXPECT_EQ(fastgraf::videomemory, e.memory(kb));
      EXPECT_EQ(fastgraf::crtcport, 0x3D4);
      std::string report = std::string("VGA autodetection: ") + e.name;
      // Kind 0 is reported without its memory, which covers both the VESA board and the TR8800BR.
      if (e.kind != 0) report += " with " + std::to_string(e.memory(kb)) + "K";
      EXPECT_EQ(Trimmed(pc::testing::screen_row(1)), report);
      std::string out = report + "\n";
      // An unsupported chipset ends the program with status 0, so the refusal shows in the message
      // and in Start's result.
      if (e.kind == 9) {
        EXPECT_FALSE(started);
        EXPECT_EQ(m.exit_status, 0);
        EXPECT_EQ(Trimmed(pc::testing::screen_row(2)),
                  "chipset not supported, sorry! Try using a VESA driver.");
        out += "chipset not supported, sorry! Try using a VESA driver.\n";
        EXPECT_EQ(m.pc.host.out, out);
        continue;
      }
      ASSERT_TRUE(started);
      if (e.warns) {
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(Trimmed(pc::testing::screen_row(2 + i)), warning[i]);
          out += std::string(warning[i]) + "\n";
        }
      } else {
        EXPECT_EQ(Trimmed(pc::testing::screen_row(2)), "");
      }
      EXPECT_EQ(m.pc.host.out, out);
      // The warning took the waiting key; without it the key still waits.
      EXPECT_EQ(pc::console::keypressed(), !e.warns);
      EXPECT_EQ(fastgraf::curbank, fastgraf::no_bank);
      EXPECT_EQ(fastgraf::activepage, 0);
    }
  }
  // 23 adapters at 4 memory sizes; a shortened list would show here.
  EXPECT_EQ(cases, 23 * 4);
}

// Each half runs in its own block, so the first machine is gone before the second boots.
TEST(Detection, UntestedChipsetWaitsForAKey) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (Adapter a : {Adapter::et3000, Adapter::trident8800cs, Adapter::oak067}) {
    SCOPED_TRACE(pc::adapter_name(a));
    {
      // No key ever comes: the start-up blocks (the test host ends it).
      DriverPc m(headless(a));
      EXPECT_FALSE(m.Start(false));
      EXPECT_EQ(m.exit_status, 124);
    }
    {
      DriverPc m(headless(a));
      // The key arrives at 700 ms. A clock of at least 700 afterwards proves that the start-up
      // waited, and the empty keyboard that it took the key.
      m.pc.host.key('k', 0, 700);
      EXPECT_TRUE(m.Start(false));
      EXPECT_GE(pc::now_ms(), 700u);
      EXPECT_FALSE(pc::console::keypressed());
    }
  }
}

// One setting of the VESA variable on one board. A gran_kb of 0 leaves out the VESA BIOS; status
// is the exit status expected, or -1.
struct Forced {
  const char* value;
  Adapter adapter;
  uint16_t gran_kb;
  bool vesa_used;
  int status;  // -1: the program goes on
};

TEST(Detection, VesaForcedByTheEnvironment) {
  const Forced cases[] = {
      {"ON", Adapter::et4000, 64, true, -1},
      {"1", Adapter::cirrus, 64, true, -1},
      {"ON", Adapter::vesa, 64, true, -1},
      {"ON", Adapter::et3000, 64, true, -1},  // no warning: the VESA kind is tested
      {"ON", Adapter::et4000, 0, false, 0},
      {"ON", Adapter::vga, 64, false, 0},
      {"", Adapter::cirrus, 64, false, -1},  // empty: not forced
  };
  for (const Forced& c : cases) {
    SCOPED_TRACE(std::string("VESA=") + c.value + " " + pc::adapter_name(c.adapter));
    // Set before the machine is built, so the value is there when the driver starts, and it
    // outlasts the machine.
    fgtest::VesaEnv env(c.value);
    DriverPc m(headless(c.adapter, 1024, c.gran_kb));
    const bool started = m.Start(false);
    if (c.status >= 0) {
      EXPECT_FALSE(started);
      EXPECT_EQ(m.exit_status, c.status);
      const std::string line =
          "VESA is forced by environment variable but no VESA driver can be found!";
      // The message is the whole output: the program stops before the autodetection line.
      EXPECT_EQ(m.pc.host.out, line + "\n");
      EXPECT_NE(pc::testing::screen_row(1).find(line), std::string::npos);
      continue;
    }
    ASSERT_TRUE(started);
    if (c.vesa_used) {
      EXPECT_EQ(fastgraf::chipset, 0);
      EXPECT_EQ(fastgraf::chipname, "VESA");
      EXPECT_EQ(fastgraf::videomemory, 1024);
      EXPECT_EQ(m.pc.host.out, "VGA autodetection: VESA\n");
    } else {
      EXPECT_EQ(fastgraf::chipname, "Cirrus 54xx");
    }
  }
}

TEST(Detection, RegisterTestsRestoreTheRegister) {
  fgtest::VesaEnv no_vesa(nullptr);
  DriverPc m(headless(Adapter::et4000));
  ASSERT_TRUE(m.Start());
  // Graphics 08h (bit mask) holds every bit; sequencer 07h does not exist.
  fastgraf::WriteIndexed(fastgraf::gc_port, 0x08, 0x5A);
  // The test has to write to the register to see which bits hold, so 5Ah must be back afterwards.
  EXPECT_TRUE(fastgraf::TestIndexed(fastgraf::gc_port, 0x08));
  EXPECT_EQ(fastgraf::ReadIndexed(fastgraf::gc_port, 0x08), 0x5A);
  EXPECT_FALSE(fastgraf::TestIndexedBits(fastgraf::seq_port, 0x07, 0xF0));
  // The ET4000 segment select holds bits 0-7.
  fastgraf::PortOut(0x3CD, 0x21);
  EXPECT_TRUE(fastgraf::TestPortBits(0x3CD, 0x3F));
  EXPECT_EQ(fastgraf::PortIn(0x3CD), 0x21);
  // 3CCh only reads the miscellaneous output register (it is written at 3C2h).
  EXPECT_FALSE(fastgraf::TestPortBits(0x3CC, 0x01));
}

// The driver's probes in the order its detection runs them.
const struct {
  const char* name;
  // Also compared with the probe in the expected table to tell which one belongs to the chip.
  bool (*run)();
} probes[] = {{"Cirrus", fastgraf::DetectCirrus}, {"Oak", fastgraf::DetectOak},
              {"S3", fastgraf::DetectS3},         {"Trident", fastgraf::DetectTrident},
              {"Tseng", fastgraf::DetectTseng},   {"Paradise", fastgraf::DetectParadise},
              {"VESA", fastgraf::DetectVesa}};

// The results the probes fill in, as the start-up sets them before the first.
void BeforeTheProbes() {
  // Results from an earlier machine would otherwise remain, and a failed probe could appear to
  // have named a chip.
  fastgraf::chipset = 0;
  fastgraf::crtcport = fastgraf::colour_crtc_port;
  fastgraf::videomemory = 256;
  fastgraf::chipname = "unknown!";
}

TEST(Detection, EachChipAnswersItsOwnProbeAndNoOtherAtEveryMemorySize) {
  for (const Expected& e : expected) {
    for (uint16_t kb : pc::testing::all_memory_kb) {
      for (const auto& p : probes) {
        SCOPED_TRACE(std::string(pc::adapter_name(e.adapter)) + " " + std::to_string(kb) +
                     "K, probe " + p.name);
        // A machine is booted for each probe without running the driver's start-up, so no probe
        // sees registers changed by another.
        pc::testing::Booted pc(headless(e.adapter, kb));
        BeforeTheProbes();
        // The plain VGA has a null probe in the table, which equals none of these, so each of them
        // must fail there.
        const bool own = p.run == e.probe;
        // Every board but the plain VGA carries a VESA BIOS as well.
        const bool vesa_bios = p.run == fastgraf::DetectVesa && e.adapter != Adapter::vga;
        EXPECT_EQ(p.run(), own || vesa_bios);
        // When the VESA probe answers on another chip's board, only its return value is checked.
        if (own) {
          EXPECT_EQ(fastgraf::chipset, e.kind);
          EXPECT_EQ(fastgraf::chipname, e.name);
          EXPECT_EQ(fastgraf::videomemory, e.memory(kb));
        } else if (!vesa_bios) {
          EXPECT_EQ(fastgraf::chipname, "unknown!");  // a failed probe names nothing
        }
      }
    }
  }
}

TEST(Detection, WithoutAVesaBiosTheVesaProbeFails) {
  fgtest::VesaEnv no_vesa(nullptr);
  for (const Expected& e : expected) {
    SCOPED_TRACE(pc::adapter_name(e.adapter));
    {
      // The last argument, 0, takes the VESA BIOS away.
      pc::testing::Booted pc(headless(e.adapter, 1024, 0));
      BeforeTheProbes();
      EXPECT_FALSE(fastgraf::DetectVesa());
    }
    // The chips are found as before; the VESA board is then no adapter the driver knows.
    DriverPc m(headless(e.adapter, 1024, 0));
    // The result is not checked, because the start-up rightly fails for the plain VGA and now for
    // the VESA board too.
    m.Start();
    // The TR8800BR keeps kind 0 even here, since its own probe still finds it.
    EXPECT_EQ(fastgraf::chipset, e.adapter == Adapter::vesa ? 9 : e.kind);
  }
}

}  // namespace
