// .wav files: the header of a plain PCM file, a file written in pieces read back whole, and the counts of an audio
// stream's units, silence and sample-counter breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/capture/audio_tally.h"
#include "tools/capture/wav_writer.h"

namespace capture_tool {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr PcmFormat kStereo48k16{2, 48000, 16};

TEST(Wav, HeaderDescribesPlainPcmAndTheDataSize) {
  const Bytes expected = {
      'R', 'I', 'F', 'F', 0x24 + 8, 0, 0, 0,  // 36 + 8 data bytes follow
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
      1, 0,                    // PCM
      2, 0,                    // channels
      0x80, 0xBB, 0, 0,        // 48000 frames a second
      0x00, 0xEE, 0x02, 0,     // 192000 bytes a second
      4, 0,                    // bytes a frame
      16, 0,                   // bits a sample
      'd', 'a', 't', 'a', 8, 0, 0, 0};
  EXPECT_EQ(WavHeader(kStereo48k16, 8), expected);
  EXPECT_EQ(WavHeader(PcmFormat{1, 8000, 8}, 0)[28], 0x40) << "8000 bytes a second for mono 8-bit";
}

TEST(Wav, AFileWrittenInPiecesHoldsTheHeaderWithItsFinalSizesAndEverySample) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "wav_writer_test.wav";
  Bytes samples(1920 * 3 + 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  {
    WavWriter writer(path.string(), kStereo48k16);
    ASSERT_EQ(writer.Error(), "");
    ASSERT_TRUE(writer.WriteSamples(samples.data(), 1920));
    ASSERT_TRUE(writer.WriteSamples(samples.data() + 1920, samples.size() - 1920));
    EXPECT_EQ(writer.DataBytes(), samples.size());
    EXPECT_EQ(writer.Bytes(), samples.size() + 44);
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream file(path, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Bytes expected = WavHeader(kStereo48k16, static_cast<uint32_t>(samples.size()));
  expected.insert(expected.end(), samples.begin(), samples.end());
  EXPECT_EQ(written, expected);
  std::filesystem::remove(path);
}

TEST(Wav, AFileThatCannotBeCreatedSaysSo) {
  WavWriter writer("/nonexistent-folder/x.wav", kStereo48k16);
  EXPECT_NE(writer.Error().find("cannot create /nonexistent-folder/x.wav"), std::string::npos);
  EXPECT_FALSE(writer.WriteSamples(Bytes(4).data(), 4));
  EXPECT_FALSE(writer.Close());
}

// `frames` stereo frames whose right samples count up from `first`.
Bytes Counting(uint16_t first, size_t frames) {
  Bytes out;
  for (size_t i = 0; i < frames; ++i) {
    const auto count = static_cast<uint16_t>(first + i);
    out.insert(out.end(), {0x10, 0x00, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
  }
  return out;
}

TEST(AudioTally, UnitsAreAudioOrSilenceAndTheCounterContinuesAcrossSilence) {
  AudioCounter counter;
  Bytes buffer = Counting(65535, 240);  // wraps from 65535 to 0
  buffer.resize(1920, 0);               // then one unit of silence
  counter.Add(buffer.data(), buffer.size());
  Bytes next = Counting(239, 480);  // continues after the silence
  counter.Add(next.data(), next.size());
  Bytes broken = Counting(1000, 240);  // samples lost before it
  broken[4 * 100 + 2] ^= 1;            // and one frame inside it altered
  counter.Add(broken.data(), broken.size());
  const AudioTally& tally = counter.Tally();
  EXPECT_EQ(tally.buffers, 3u);
  EXPECT_EQ(tally.bytes, 1920u + 1920 + 960);
  EXPECT_EQ(tally.audioUnits, 4u);
  EXPECT_EQ(tally.silentUnits, 1u);
  EXPECT_EQ(tally.counterBreaks, 3u) << "the jump to 1000, the altered frame, and the frame after it";
}

}  // namespace
}  // namespace capture_tool
