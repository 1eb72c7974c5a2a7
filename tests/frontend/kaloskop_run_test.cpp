// The end-to-end run helper, on the real program: private home, files put in
// and taken out, variables, output and shots read back.
#include <gtest/gtest.h>

#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::run_kaloskop;
using testsupport::RunOptions;

class KaloskopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so without the program the tests show
    // as skipped, not failed.
    if (!testsupport::file_exists(KALOSKOP_BINARY))
      GTEST_SKIP() << "the program is not built: " << KALOSKOP_BINARY;
  }
};

TEST_F(KaloskopRun, RunsInAPrivateHomeAndLeavesItsShots) {
  RunOptions options;
  options.script = "wait 3000\nshot menu\n";
  options.files["NOTE.TXT"] = "made by the test";
  const testsupport::RunResult r = run_kaloskop(options);
  EXPECT_EQ(r.status, 124) << r.err;  // the script ends, the menu waits on
  EXPECT_NE(r.home, KALOSKOP_HOME_DIR);
  EXPECT_TRUE(testsupport::file_exists(r.home + "/kaloskop"));
  EXPECT_EQ(testsupport::read_file(r.home + "/NOTE.TXT"), "made by the test");
  EXPECT_NE(r.err.find("124"), std::string::npos) << r.err;
  const std::vector<std::string> text = testsupport::shot_text(r, "menu");
  // ASSERT, since a missing or short shot would make the later checks pointless. 25 rows of 80
  // cells in a picture of 640x400 leave 8x16 pixels for each cell.
  ASSERT_EQ(text.size(), 25u);
  const std::vector<std::vector<uint8_t>> attr = testsupport::shot_attr(r, "menu");
  ASSERT_EQ(attr.size(), 25u);
  for (const auto& row : attr) EXPECT_EQ(row.size(), 80u);
  testsupport::Image image;
  ASSERT_TRUE(testsupport::shot_png(r, "menu", image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 400);
  // The script never asks for a shot named exit: the run writes it when it ends, here on the
  // timeout.
  EXPECT_TRUE(testsupport::shot_png(r, "exit", image));
}

TEST_F(KaloskopRun, RemovedFilesAndVariablesReachTheProgram) {
  RunOptions missing;
  missing.remove = {"KALOSKOP.TAB"};
  const testsupport::RunResult r = run_kaloskop(missing);
  EXPECT_FALSE(testsupport::file_exists(r.home + "/KALOSKOP.TAB"));
  // The file must be gone from the private copy only; the folder the copy was made from still has
  // it.
  EXPECT_TRUE(testsupport::file_exists(std::string(KALOSKOP_HOME_DIR) + "/KALOSKOP.TAB"));
  EXPECT_NE(r.out.find("KALOSKOP.TAB"), std::string::npos) << r.out;

  RunOptions bad;
  bad.env["KALOSKOP_ADAPTER"] = "hercules";
  const testsupport::RunResult b = run_kaloskop(bad);
  // Status 2 means that the settings were refused, in contrast to the 124 of a run that was cut
  // off.
  EXPECT_EQ(b.status, 2);
  EXPECT_NE(b.err.find("KALOSKOP_ADAPTER"), std::string::npos) << b.err;
}

}  // namespace
