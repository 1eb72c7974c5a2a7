// The video encoder fits a picture of other proportions into its film:
// centred, proportions kept, black around it and nothing else.
#include "frontend/export/video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/kaloskop_run.h"

namespace {

namespace exporting = frontend::exporting;

TEST(VideoEncoder, APictureOfOtherProportionsIsFittedWithBlackAround) {
  const std::string base = "/tmp/ksvideo" + std::to_string(getpid());
  // The process id in both names keeps test processes running at the same moment from writing over
  // each other's files.
  const std::string film = base + ".mp4", frame = base + ".png";
  // A white square into a 320 x 200 film: 200 x 200 from x = 60.
  pc::Frame square;
  square.width = square.height = 100;
  square.rgb.assign(100 * 100 * 3, 255);
  exporting::VideoEncoder video;
  ASSERT_TRUE(video.open(exporting::Format::mp4, film, 320, 200, 25)) << video.error();
  ASSERT_TRUE(video.add_rgb(square, 0)) << video.error();
  ASSERT_TRUE(video.add_rgb(square, 1)) << video.error();
  ASSERT_TRUE(video.finish()) << video.error();
  // The check is made on decoded output: ffmpeg turns the film's first frame back into a picture,
  // and -y lets it replace a file left behind.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + film + " -frames:v 1 " + frame).c_str()), 0);
  testsupport::Image image;
  ASSERT_TRUE(testsupport::read_png(frame, image));
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  auto brightness = [&](int x, int y) {
    const uint8_t* p = image.at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  };
  struct Probe {
    int x, y;
    bool white;
  };
  // Scaled by 2, the square covers x from 60 to 259 over the full height. The white points at x =
  // 64 and 255 lie a few pixels inside its edges, the black ones at 50 and 266 a few outside,
  // because lossy coding blurs the edge itself.
  for (const Probe p : {Probe{160, 100, true}, Probe{64, 10, true}, Probe{255, 190, true},
                        Probe{50, 100, false}, Probe{2, 2, false}, Probe{266, 100, false},
                        Probe{275, 50, false}, Probe{317, 197, false}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    if (p.white) {
      // The limits 230 and 25 leave room for coding loss and colour conversion.
      EXPECT_GT(brightness(p.x, p.y), 230);
    } else {
      EXPECT_LT(brightness(p.x, p.y), 25);
    }
  }
  std::filesystem::remove(film);
  std::filesystem::remove(frame);
}

}  // namespace
