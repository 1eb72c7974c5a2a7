// The window's recorder never waits: pictures that find its queue full are
// counted, said on standard error, and missing from a film that still plays.
#include "frontend/export/recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/kaloskop_run.h"

namespace {

namespace fs = std::filesystem;

std::string probe_frames(const std::string& film) {
  return testsupport::command_output(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
      film + "' 2>&1");
}

TEST(Recorder, PicturesThatFindNoRoomAreCountedAndSaid) {
  char name[] = "/tmp/ksrecXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  const std::string said_path = folder + "/said.txt";

  // Noise at 800x600 takes the encoder far longer than a loop takes to
  // hand it over.
  std::mt19937 random(3);
  std::vector<std::shared_ptr<const pc::vga::Picture>> pictures;
  for (int k = 0; k < 4; ++k) {
    auto p = std::make_shared<pc::vga::Picture>();
    p->kind = pc::vga::ScreenKind::graphics;
    p->width = 800;
    p->height = 600;
    p->bytes.resize(800 * 600);
    for (uint8_t& b : p->bytes) b = uint8_t(random());
    for (size_t i = 0; i < p->rgb.size(); ++i) p->rgb[i] = uint8_t(i * 7);
    pictures.push_back(p);
  }
  std::fflush(stderr);
  const int kept = dup(2);
  const int file = open(said_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  {
    std::unique_ptr<frontend::ScreenRecorder> recorder =
        frontend::exporting::make_screen_recorder();
    std::string said;
    ASSERT_TRUE(recorder->start(folder, said)) << said;
    EXPECT_EQ(said, folder + "/kaloskop-0001.mp4");
    EXPECT_EQ(recorder->name(), "kaloskop-0001.mp4");
    for (uint64_t frame = 0; frame < 300; ++frame) recorder->picture(pictures[frame % 4], frame);
    recorder->stop();
  }  // written whole before the recorder goes
  std::fflush(stderr);
  dup2(kept, 2);
  close(kept);

  const std::string said = testsupport::read_file(said_path);
  EXPECT_NE(said.find("recorded " + folder + "/kaloskop-0001.mp4"), std::string::npos) << said;
  const size_t missing_at = said.find(" frames of the recording could not be encoded in time");
  ASSERT_NE(missing_at, std::string::npos) << said;
  const size_t line = said.rfind('\n', missing_at);
  const int missing = std::atoi(said.c_str() + (line == std::string::npos ? 10 : line + 11));
  EXPECT_GT(missing, 0) << said;
  // The film has the frames that were encoded, and plays.
  const std::string probed = probe_frames(folder + "/kaloskop-0001.mp4");
  EXPECT_EQ(probed, "h264,800,600," + std::to_string(300 - missing)) << said;
  fs::remove_all(folder);
}

}  // namespace
