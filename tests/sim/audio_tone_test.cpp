// The test audio: the tone's known samples, the sample counter and the byte layout of a block.
#include <gtest/gtest.h>

#include <vector>

#include "sim/pattern/audio_tone.h"

namespace {

using sim::pattern::CounterSample;
using sim::pattern::FillAudio;
using sim::pattern::ToneSample;
using sim::pattern::TonePeriod;

TEST(AudioTone, EachChannelHasItsOwnWholeSamplePeriod) {
  for (unsigned channel = 0; channel < 5; ++channel) {
    const uint32_t period = TonePeriod(channel);
    EXPECT_EQ(period, 48 * (channel + 1));
    EXPECT_EQ(ToneSample(channel, 0), 0);
    EXPECT_EQ(ToneSample(channel, period / 4), 8000);
    EXPECT_EQ(ToneSample(channel, period / 2), 0);
    EXPECT_EQ(ToneSample(channel, 3 * period / 4), -8000);
    EXPECT_EQ(ToneSample(channel, 1000 * period + 7), ToneSample(channel, 7));
  }
  EXPECT_NE(ToneSample(0, 5), ToneSample(1, 5));
}

TEST(AudioTone, BlocksInterleaveToneAndCounterAcrossTheCountersWrap) {
  std::vector<uint8_t> block(4 * 10);
  FillAudio(3, 65530, block.data(), 10);
  for (size_t i = 0; i < 10; ++i) {
    const uint64_t index = 65530 + i;
    const int16_t left = static_cast<int16_t>(block[4 * i] | block[4 * i + 1] << 8);
    const uint16_t right = static_cast<uint16_t>(block[4 * i + 2] | block[4 * i + 3] << 8);
    EXPECT_EQ(left, ToneSample(3, index)) << i;
    EXPECT_EQ(right, static_cast<uint16_t>(index & 0xFFFF)) << i;
    EXPECT_EQ(right, static_cast<uint16_t>(CounterSample(index)));
  }
  EXPECT_EQ(block[4 * 6 + 2], 0);  // sample 65536 counts 0 again
  EXPECT_EQ(block[4 * 6 + 3], 0);
}

}  // namespace
