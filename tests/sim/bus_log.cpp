// Reads a fake bus's event log per channel.
#include "tests/sim/bus_log.h"

#include <gtest/gtest.h>

#include "sim/family1/registers.h"
#include "sim/pattern/audio_tone.h"
#include "tests/sim/board_on_bus.h"

namespace sim_test {

namespace reg = sim::family1::reg;

namespace {

// Collects what landed in [start, start + bytes) between one interrupt of a status bit and the next.
template <typename Entry, typename MakeEntry>
std::vector<Entry> Split(const std::vector<BusEvent>& events, uint64_t start, uint64_t bytes, uint32_t bit,
                         MakeEntry make) {
  std::vector<Entry> entries;
  bool written = false;
  uint64_t offset = 0, length = 0;
  std::vector<uint8_t> data;
  for (const BusEvent& event : events) {
    if (event.kind == BusEvent::Kind::kDma && event.busAddress >= start && event.busAddress < start + bytes) {
      if (!written) offset = event.busAddress - start;
      written = true;
      length += event.bytes;
      data.insert(data.end(), event.data.begin(), event.data.end());
    }
    if (event.kind == BusEvent::Kind::kInterrupt && (event.status & bit) != 0) {
      entries.push_back(make(event, written, offset, length, std::move(data)));
      written = false;
      offset = length = 0;
      data.clear();
    }
  }
  return entries;
}

}  // namespace

std::vector<VideoPart> VideoParts(const std::vector<BusEvent>& events, unsigned ch) {
  return VideoPartsIn(events, ch, BlockBusAddress(ch), kAudioAreaOffset);
}

std::vector<VideoPart> VideoPartsIn(const std::vector<BusEvent>& events, unsigned ch, uint64_t areaStart,
                                    uint64_t areaBytes) {
  return Split<VideoPart>(
      events, areaStart, areaBytes, reg::VideoStatusBit(ch),
      [ch](const BusEvent& e, bool written, uint64_t offset, uint64_t bytes, std::vector<uint8_t> data) {
        return VideoPart{(e.partStatus[ch] & 1) != 0, e.partStatus[ch] >> 1, written, offset, bytes, std::move(data)};
      });
}

std::vector<AudioHalf> AudioHalves(const std::vector<BusEvent>& events, unsigned a) {
  const uint64_t area =
      a == reg::kLineIn ? BlockBusAddress(0) + kLineInAreaOffset : BlockBusAddress(a) + kAudioAreaOffset;
  return AudioHalvesIn(events, a, area);
}

std::vector<AudioHalf> AudioHalvesIn(const std::vector<BusEvent>& events, unsigned a, uint64_t areaStart) {
  return Split<AudioHalf>(events, areaStart, 2 * reg::kAudioHalfStride, reg::AudioStatusBit(a),
                          [a](const BusEvent& e, bool written, uint64_t offset, uint64_t, std::vector<uint8_t> data) {
                            return AudioHalf{e.halfStatus[a], written, offset, std::move(data)};
                          });
}

void ExpectPatternHalves(const std::vector<AudioHalf>& halves, unsigned a, unsigned count) {
  ASSERT_GE(halves.size(), count);
  uint64_t previous = 0;
  for (unsigned h = 0; h < count; ++h) {
    const AudioHalf& half = halves[h];
    ASSERT_TRUE(half.written) << "half " << h;
    ASSERT_EQ(half.data.size(), reg::kAudioHalfBytes) << "half " << h;
    EXPECT_EQ(half.offset, h % 2 == 0 ? 0u : reg::kAudioHalfStride) << "half " << h;
    EXPECT_EQ(half.latch, h % 2 == 0 ? reg::kHalfFirst : 0u) << "half " << h;
    const uint64_t first = half.data[2] | half.data[3] << 8;
    EXPECT_EQ(first % reg::kAudioFramesPerHalf, 0u) << "half " << h;
    EXPECT_EQ(first / reg::kAudioFramesPerHalf % 2, h % 2) << "half " << h;
    if (h == 0) {
      EXPECT_EQ(first, 0u);
    } else {
      EXPECT_GT(first, previous) << "half " << h;
    }
    previous = first;
    std::vector<uint8_t> expected(reg::kAudioHalfBytes);
    sim::pattern::FillAudio(a, first, expected.data(), reg::kAudioFramesPerHalf);
    EXPECT_EQ(half.data, expected) << "half " << h;
  }
}

void JoinTwoParts(const VideoPart& a, const VideoPart& b, uint64_t firstBytes, uint64_t frameBytes,
                  std::vector<uint8_t>& frame) {
  ASSERT_TRUE(a.written && b.written);
  EXPECT_EQ(a.offset, 0u);
  EXPECT_EQ(a.bytes, firstBytes);
  EXPECT_EQ(b.offset, firstBytes);
  EXPECT_EQ(b.bytes, frameBytes - firstBytes);
  frame = a.data;
  frame.insert(frame.end(), b.data.begin(), b.data.end());
}

}  // namespace sim_test
