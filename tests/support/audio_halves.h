// The check every family's audio capture takes: a slot's first buffers, taken under the slot's lock as the audio
// filter takes them, are each one whole half of the simulated board's tone, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "sim/pattern/audio_tone.h"
#include "tests/support/wait_until.h"

namespace test_support {

// Waits until the first four buffers of audio channel `channel`'s slot are valid and checks them: each `chunkBytes`
// long and one whole half of the tone of `toneChannel`. The right channel counts samples, and each later buffer starts
// a whole number of halves after the one before: a half that landed while its DPC was held off on a loaded host is
// lost whole, never torn or out of order. The run began with sample 0 just now, so the first buffers lie well inside
// the counter's 16 bits.
template <typename Device>
void ExpectWholeHalvesOfTheToneInOrder(Device* device, ULONG channel, ULONG slot, ULONG chunkBytes,
                                       unsigned toneChannel) {
  constexpr ULONG kBuffers = 4;
  auto& slots = device->m_AudioSlots[channel];
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(slots.Valid[slot][kBuffers - 1]) != 0; }));
  std::vector<uint8_t> bytes;
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_AudioSlotLock[channel][slot], &lock);
  for (ULONG b = 0; b < kBuffers; ++b) {
    EXPECT_EQ(slots.Lengths[slot][b], chunkBytes) << "buffer " << b;
    bytes.insert(bytes.end(), slots.Buffers[slot][b], slots.Buffers[slot][b] + chunkBytes);
  }
  KeReleaseInStackQueuedSpinLock(&lock);

  const ULONG samplesPerHalf = chunkBytes / 4;
  uint64_t previousStart = 0;
  for (ULONG b = 0; b < kBuffers; ++b) {
    const uint8_t* buffer = bytes.data() + b * chunkBytes;
    int16_t first[2];
    std::memcpy(first, buffer, sizeof first);
    const uint64_t start = static_cast<uint16_t>(first[1]);
    if (b > 0) {
      ASSERT_GT(start, previousStart) << "buffer " << b;
      ASSERT_EQ((start - previousStart) % samplesPerHalf, 0u) << "buffer " << b;
    }
    previousStart = start;
    for (ULONG i = 0; i < samplesPerHalf; ++i) {
      int16_t sample[2];
      std::memcpy(sample, buffer + 4 * i, sizeof sample);
      ASSERT_EQ(sample[1], sim::pattern::CounterSample(start + i)) << "buffer " << b << " sample " << i;
      ASSERT_EQ(sample[0], sim::pattern::ToneSample(toneChannel, start + i)) << "buffer " << b << " sample " << i;
    }
  }
}

}  // namespace test_support
