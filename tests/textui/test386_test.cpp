// The processor check on each processor the PC can be set to.
#include "textui/test386.h"

#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

struct CpuCase {
  const char* name;
  pc::Cpu cpu;
  bool able;
};

// The processor is fixed at boot, so each test boots its own PC from settings() instead of sharing
// a fixture member.
class ProcessorCheck : public ::testing::TestWithParam<CpuCase> {
 protected:
  pc::Settings settings() const {
    pc::Settings s;
    s.cpu = GetParam().cpu;
    return s;
  }
};

TEST_P(ProcessorCheck, Identifies) {
  pc::testing::Booted pc(settings());
  EXPECT_EQ(textui::is386able(), GetParam().able);
}

TEST_P(ProcessorCheck, RestoresFlags) {
  pc::testing::Booted pc(settings());
  pc::cpu::write_flags(0x0246);
  // The flags are read back rather than compared with 0x0246, since a processor may force some
  // bits whatever is written.
  const uint16_t before = pc::cpu::read_flags();
  textui::is386able();
  EXPECT_EQ(pc::cpu::read_flags(), before);
}

TEST_P(ProcessorCheck, EndsTheProgramOnAnOldProcessor) {
  pc::testing::Booted pc(settings());
  if (GetParam().able) {
    EXPECT_NO_THROW(textui::init_test386());
    EXPECT_EQ(pc.host.out, "");
    EXPECT_EQ(pc.host.finishes, 0);
    return;
  }
  // Ending the program arrives here as a thrown pc::Exit, so the line after the call is reached
  // only if init_test386 returned. The status must be 130 both in the exception and in what the
  // host recorded.
  try {
    textui::init_test386();
    ADD_FAILURE() << "the program went on";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.status, 130);
  }
  EXPECT_EQ(pc.host.out, "You need at least an 80386 based system to run this program\n");
  EXPECT_EQ(pc.host.finished_status, 130);
}

INSTANTIATE_TEST_SUITE_P(Cpus, ProcessorCheck,
                         ::testing::Values(CpuCase{"i386", pc::Cpu::i386, true},
                                           CpuCase{"i286", pc::Cpu::i286, false},
                                           CpuCase{"i8086", pc::Cpu::i8086, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
