// Files written when the disk fills: the writers stop at the last whole frame or buffer, say why, and leave a file
// that players read (the .y4m ends at a frame boundary, the .wav's sizes are those of the samples it holds). The
// disk is made to fill with a file-size limit on this process (writes past it fail with EFBIG).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/capture/wav_writer.h"
#include "tools/capture/y4m_writer.h"

namespace capture_tool {
namespace {

using Bytes = std::vector<uint8_t>;

// Files of this process cannot grow past `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FullDisk, TheY4mKeepsItsWholeFramesAndTheRateItDelivered) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "full.y4m").string();
  const FrameLayout layout{PixelFormat::kYuy2, 64, 32};
  const Bytes frame(layout.ImageBytes(), 0x40);
  const size_t record = 6 + 64 * 32 * 2;  // "FRAME\n" and the planes of 4:2:2
  uint64_t written = 0;
  {
    FileSizeLimit limit(200 + 3 * record + record / 2);  // room for three frames and half a fourth
    Y4mWriter writer(path, layout, Fraction{60, 1});
    while (writer.WriteFrame(frame.data())) ASSERT_LT(++written, 10u);
    EXPECT_NE(writer.Error().find("File too large"), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.WriteFrame(frame.data())) << "nothing more after a failure";
    EXPECT_FALSE(writer.Close(Fraction{30, 1}));
    EXPECT_EQ(writer.Frames(), written);
    EXPECT_EQ(writer.Bytes(), std::filesystem::file_size(path)) << "what it reports is what the disk holds";
  }
  EXPECT_EQ(written, 3u);
  const std::string file = Read(path);
  const size_t header = file.find('\n') + 1;
  EXPECT_EQ(file.rfind("YUV4MPEG2 W64 H32 F30:1 ", 0), 0u) << file.substr(0, header);
  EXPECT_EQ(file.size(), header + written * record) << "whole frames only";
  std::filesystem::remove(path);
}

TEST(FullDisk, TheWavHeaderGivesTheSizesOfTheSamplesOnDisk) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "full.wav").string();
  const PcmFormat stereo{2, 48000, 16};
  const Bytes buffer(1920, 0x11);
  uint64_t buffers = 0;
  {
    FileSizeLimit limit(44 + 5 * 1920 + 1000);
    WavWriter writer(path, stereo);
    while (writer.WriteSamples(buffer.data(), buffer.size())) ASSERT_LT(++buffers, 20u);
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.DataBytes(), buffers * 1920);
    EXPECT_EQ(writer.Bytes(), std::filesystem::file_size(path));
  }
  EXPECT_EQ(buffers, 5u);
  const std::string file = Read(path);
  ASSERT_EQ(file.size(), 44 + buffers * 1920);
  const Bytes header = WavHeader(stereo, static_cast<uint32_t>(buffers * 1920));
  EXPECT_EQ(file.substr(0, 44), std::string(header.begin(), header.end()));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace capture_tool
